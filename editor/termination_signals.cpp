/*
 * Carries a termination signal from the handler, where little is allowed, to the event loop
 * through a socket pair. The handler writes to one end, a notifier watches the other, and
 * onReadable empties it and calls the stored function. Both ends are globals, since a handler gets
 * no object.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelmor {

namespace {

// A signal handler may do almost nothing; it writes the signal's number as one byte into a socket
// that the event loop watches, and the real work happens there.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onTerminationSignal(int signal)
{
    // write() may change errno, and the interrupted code may be about to read its own. The socket
    // doesn't block, so a full one drops the byte rather than hang the program.
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    // Handlers go in last: by the first caught signal, the socket and its notifier exist.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // Default actions return before the ends close, so that no handler writes to a closed
    // descriptor.
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::onReadable()
{
    char bytes[16];
    int signal = 0;
    // Empties the socket but keeps the first byte only: bytes 2 and 15 waiting together give one
    // call, with 2.
    while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
        if (signal == 0)
            signal = static_cast<unsigned char>(bytes[0]);
    }
    if (signal != 0)
        m_onSignal(signal);
}

} // namespace zelmor
