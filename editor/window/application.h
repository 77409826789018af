#pragma once

#include <QIcon>
#include <QString>

namespace zelmor {

// The version of the programs, the CMake project's (ZelmorEdit, its --version, its status bar).
QString programVersion();

// The editor's icon at 48 and 256 pixels, from the program's own resources: PNG needs no image
// plugin, so the icon shows in a static build too.
QIcon editorIcon();

// Names the program and its version (what --version prints). Needs only the QCoreApplication.
void nameProgram();

// Names the running application (name, version, the desktop entry it is installed with, so that
// a desktop can match its windows to the entry) and gives it the editor's icon. Needs the
// QGuiApplication.
void describeApplication();

} // namespace zelmor
