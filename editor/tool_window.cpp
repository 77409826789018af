#include "tool_window.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelmor {

void setToolWindow(QProcess &process, ToolWindow window)
{
#ifdef Q_OS_WIN
    // QProcess starts a console program from a window program with CREATE_NO_WINDOW; the tool's
    // window is meant to be seen (or at least to sit in the taskbar) while it works.
    process.setCreateProcessArgumentsModifier([window](QProcess::CreateProcessArguments *args) {
        args->flags &= ~DWORD(CREATE_NO_WINDOW);
        args->flags |= CREATE_NEW_CONSOLE;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow =
            window == ToolWindow::Minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
    });
#else
    Q_UNUSED(process)
    Q_UNUSED(window)
#endif
}

bool askToolToEnd(QProcess &process)
{
#ifdef Q_OS_WIN
    Q_UNUSED(process)
    return false;
#else
    process.terminate();
    return true;
#endif
}

} // namespace zelmor
