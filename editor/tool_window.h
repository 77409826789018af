#pragma once

class QProcess;

namespace zelmor {

// How the compression tool's process meets the platform: the window it shows, and whether it can
// be asked to end. The tool is a console program: on Windows it gets a console window of its own,
// shown as asked; elsewhere it has none and the window changes nothing.
enum class ToolWindow { Normal, Minimized };

// Makes the next start of `process` (start() or startDetached()) show the tool's window as
// `window` says.
void setToolWindow(QProcess &process, ToolWindow window);

// Asks the running tool to end, so that it removes its half-written temporary file first: on
// Linux SIGTERM, as a session's end would send it. False where a console program cannot be asked:
// on Windows terminate() posts WM_CLOSE, which a console program never sees, and a console event
// would have to share the tool's console; the caller then ends the tool at once and removes what
// it left.
bool askToolToEnd(QProcess &process);

} // namespace zelmor
