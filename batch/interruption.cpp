/*
 * Records a termination signal in process-wide state, which blocking work either polls or stops
 * on.
 */
#include "interruption.h"

#include <QCoreApplication>

namespace zelmor::batch {

namespace {

int g_signal = 0;
private_copy::StopRequest g_stop;

} // namespace

void interrupt(int signal)
{
    g_signal = signal;
    g_stop.make(QStringLiteral("Interrupted by signal %1.").arg(signal));
}

int checkForSignal()
{
    // Once a signal is recorded, no further events are handled here.
    if (g_signal == 0)
        QCoreApplication::processEvents();
    return g_signal;
}

bool askedToEnd(QString *error)
{
    // Nonzero only after interrupt(), which also hands g_stop its reason.
    if (checkForSignal() == 0)
        return false;
    *error = g_stop.why();
    return true;
}

private_copy::StopRequest *stopOnSignal()
{
    return &g_stop;
}

} // namespace zelmor::batch
