#pragma once

#include <QtGlobal>

#include <memory>

class QApplication;

namespace zelmor {

class TerminationSignals;

// Ends the program as the user's closing its window does, without asking anything: the dialogs
// open are dropped as they stand (a grid's or a preview's edits not applied, a question or a
// warning box up, the innermost first), so that no exec() loop holds the end, then every window
// closes (the working copy is deleted, the game file's lock released) and the event loops end.
// While it runs, a warning is written to standard error instead of shown (showWarning()).
void closeWithoutAsking();
// Whether closeWithoutAsking() is under way.
bool isClosingWithoutAsking();

// For the whole run of the program: SIGTERM, SIGINT and SIGHUP (on Windows the console's
// events, TerminationSignals) and the desktop session's end (closeWindowsWhenSessionEnds) end it
// as closeWithoutAsking() does. Keep what it returns while the program runs.
std::unique_ptr<TerminationSignals> endWhenAskedFromOutside(QApplication &application);

} // namespace zelmor
