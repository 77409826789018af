#include "window_platform.h"

#include <QApplication>
#include <QSessionManager>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelmor {

namespace {

#ifdef Q_OS_WIN
bool runningUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

} // namespace

void chooseFontEngine()
{
#ifdef Q_OS_WIN
    if (runningUnderWine() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

void closeWindowsWhenSessionEnds(QApplication &application, std::function<void()> closeAll)
{
#ifdef Q_OS_WIN
    // Qt asks the program to commit its data before the session ends; closing the windows runs
    // the same clean-up as a close by hand (working copy deleted, lock released).
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [closeAll = std::move(closeAll)](QSessionManager &) { closeAll(); });
#else
    Q_UNUSED(application)
    Q_UNUSED(closeAll)
#endif
}

} // namespace zelmor
