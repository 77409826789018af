#include "termination_signals.h"

#include <csignal>

#ifdef Q_OS_WIN
#include <atomic>

#include <windows.h>
#else
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zelmor {

#ifdef Q_OS_WIN

namespace {

// The console's handler runs on a thread of its own, which only posts the request to the event
// loop. For a closed console, a log-off or a shut-down Windows ends the process as soon as the
// handler returns (at the latest after some 5 s), so the handler waits for the program to end
// by itself first.
std::atomic<TerminationSignals *> g_instance{nullptr};
std::atomic<bool> g_ended{false};
constexpr int kEndWaitSteps = 45;
constexpr DWORD kEndWaitStepMs = 100;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    TerminationSignals *instance = g_instance.load();
    if (!instance)
        return FALSE;
    const int signal = event == CTRL_C_EVENT       ? SIGINT
                       : event == CTRL_BREAK_EVENT ? SIGBREAK
                                                   : SIGTERM;
    QMetaObject::invokeMethod(instance, "deliver", Qt::QueuedConnection, Q_ARG(int, signal));
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        for (int step = 0; step < kEndWaitSteps && !g_ended; ++step)
            ::Sleep(kEndWaitStepMs);
    }
    return TRUE;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    g_ended = false;
    g_instance = this;
    m_active = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

TerminationSignals::~TerminationSignals()
{
    if (m_active)
        ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    g_instance = nullptr;
    g_ended = true;
}

#else

namespace {

// A signal handler may do almost nothing; it writes the signal's number as one byte into one end
// of a socket pair whose other end the event loop watches, and the real work happens there.
int g_socketPair[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onTerminationSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_socketPair[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_socketPair) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_socketPair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        int signal = 0;
        while (::read(g_socketPair[1], bytes, sizeof bytes) > 0) {
            if (signal == 0)
                signal = static_cast<unsigned char>(bytes[0]);
        }
        if (signal != 0)
            deliver(signal);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    m_active = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_active)
        return;
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    ::close(g_socketPair[0]);
    ::close(g_socketPair[1]);
    g_socketPair[0] = g_socketPair[1] = -1;
}

#endif

void TerminationSignals::deliver(int signal)
{
    m_onSignal(signal);
}

void ignoreBrokenPipes()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
#ifdef SIGHUP
    case SIGHUP:
        return QStringLiteral("SIGHUP");
#endif
#ifdef SIGBREAK
    case SIGBREAK:
        return QStringLiteral("Ctrl+Break");
#endif
    }
    return QStringLiteral("signal %1").arg(signal);
}

} // namespace zelmor
