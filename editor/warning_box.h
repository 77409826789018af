#pragma once

#include <QString>

class QWidget;

namespace zelmor {

// Shows message in a modal warning box over parent, as plain text (messages quote names and
// cells from files other people made). A message of more than 12 lines (a table with many bad
// rows) shows its first 12 and says how many more lines "Show Details..." holds, with the whole
// text, so that the box stays on the screen.
void showWarning(QWidget *parent, const QString &message);

// "1 team", "3 teams": count with thing, which takes an "s" unless count is 1.
QString counted(qsizetype count, const QString &thing);

} // namespace zelmor
