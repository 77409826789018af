#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace zelmor {

// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C in the terminal that started
// the editor, the terminal closing) into a call of onSignal on the event loop, so the program can
// end the way closing its window does, clean-up included, instead of dying where it stands.
// One instance per process; the signals get their default action back when it is destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the signals could not be caught (no pipe); they then keep their default action.
    bool isActive() const { return m_notifier != nullptr; }

private:
    void onReadable();

    std::function<void()> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace zelmor
