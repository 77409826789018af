#pragma once

class QProcess;

namespace zelmor {

// How the compression tool's window shows when it is started. The tool is a console program: on
// Windows it gets a console window of its own, shown as asked; elsewhere it has none and this
// changes nothing.
enum class ToolWindow { Normal, Minimized };

// Makes the next start of `process` (start() or startDetached()) show the tool's window as
// `window` says.
void setToolWindow(QProcess &process, ToolWindow window);

} // namespace zelmor
