#pragma once

#include "private_copy.h"

#include <QString>

// zelmor-teams' answer to a request to end the program (SIGINT, SIGTERM or SIGHUP, through
// TerminationSignals): the tool's run under way is stopped, and the work ends before the game
// file's replacement starts, so the game file stays as it was; the private files and the lock are
// removed as on any failure. A request that comes once the replacement has started lets it
// finish. The state is the process's own: one program, one run.
namespace zelmor::batch {

// For TerminationSignals: records signal and makes stopOnSignal(), which stops the tool's run.
void interrupt(int signal);

// Handles the events that wait, so that a signal that came during blocking work (a copy, the
// replacement) is seen, then returns the signal that asked the program to end; 0 when none.
int checkForSignal();

// checkForSignal(), with *error saying that a signal asked the program to end.
bool askedToEnd(QString *error);

// What the work on private copies stops on (PrivateCopy::stopOn): made by interrupt().
private_copy::StopRequest *stopOnSignal();

} // namespace zelmor::batch
