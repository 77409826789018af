#pragma once

#include <functional>

class QApplication;

namespace zelmor {

// Chooses the font engine of Qt's platform plugin; call it before the QApplication exists. On
// Windows that is Windows' own (ClearType, fallback fonts for every script), except under Wine,
// whose GDI leaves Qt's text boxes blank: there Qt's FreeType engine draws them. A platform the
// user names (QT_QPA_PLATFORM, or -platform, which wins over it) is left alone. Elsewhere it does
// nothing.
void chooseFontEngine();

// Calls closeAll (which closes every window as the user's closing them would, without asking)
// when the desktop session ends (log-off, shut-down). On Windows a window program hears of that
// only through its windows; elsewhere TerminationSignals hears of it, and this does nothing.
void closeWindowsWhenSessionEnds(QApplication &application, std::function<void()> closeAll);

} // namespace zelmor
