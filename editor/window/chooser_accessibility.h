#pragma once

#include <QMetaObject>

namespace zelmor {

// Makes a screen reader name every combo box of a window of windowClass (or a class derived from
// it) by what it is for. Qt's own
// interface names an editable combo box by the text it shows on Linux (leaving its caption to a
// relation), so a reader that lands on the chooser would read a slot number, or nothing. With
// this, the box is named by its accessible name and gives its text as its value; its children
// (the list, the text part) and its actions stay those of Qt's. Call it before the window's
// controls are made; calling it again changes nothing.
void installChooserAccessibility(const QMetaObject &windowClass);

} // namespace zelmor
