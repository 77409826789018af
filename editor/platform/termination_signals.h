#pragma once

#include <QObject>

#include <functional>

namespace zelmor {

// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C in the terminal that started
// the program, the terminal closing) into a call of onSignal with the signal's number on the
// event loop (a nested one too), so the program can end the way it ends on its own, clean-up
// included, instead of dying where it stands. One instance per process; the signals get their
// default action back when it is destroyed. On Windows the console's events stand in for them:
// Ctrl+C is SIGINT, Ctrl+Break SIGBREAK, a closed console, a log-off or a shut-down SIGTERM (a
// window program has no console; it hears of a session's end through its windows).
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal,
                                QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the signals could not be caught (no socket pair for the handler to write to);
    // they then keep their default action.
    bool isActive() const { return m_active; }

private:
    // On the event loop: hands the signal to onSignal.
    Q_INVOKABLE void deliver(int signal);

    std::function<void(int signal)> m_onSignal;
    bool m_active = false;
};

// Makes a write to a pipe whose reader has gone fail (EPIPE) instead of ending the program with
// SIGPIPE, so that the program can say what it had done before its output was lost. Windows has
// no such signal: a write there fails as it is. For the start of main(), before any write.
void ignoreBrokenPipes();

// How a user knows a signal that onSignal received: "SIGINT", "SIGTERM", "SIGHUP", "Ctrl+Break"
// (Windows), else "signal N".
QString signalName(int signal);

} // namespace zelmor
