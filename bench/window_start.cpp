// window_start [--wait-file PATH] [--settle MS] [--timeout MS] TITLE -- COMMAND [ARG...]
//
// Starts COMMAND and prints the milliseconds from its start until the X server maps a top-level
// window whose title begins with TITLE. Then it waits until PATH exists (when given) and MS
// milliseconds more (default 300), ends the window's process with SIGTERM and waits for COMMAND.
//
// The program is watched from outside, as a user sees it: the map is what xdotool's
// "search --onlyvisible" finds, but it arrives here as an X event instead of by polling, which
// would take CPU time from the starting program on a small machine. Top-level windows are
// children of the root window only without a window manager, so run it under a bare xvfb-run.
//
// COMMAND may be GNU time wrapped around the program (/usr/bin/time -f %M -o FILE PROGRAM):
// the SIGTERM goes to the process that owns the window (its _NET_WM_PID), COMMAND itself or a
// child of it, so that time lives on to write the program's peak memory. On a timeout or an
// error COMMAND's whole process group is killed and the exit status is 1.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

extern char **environ;

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void sleepMs(double ms)
{
    timespec ts{time_t(ms / 1e3), long(ms * 1e6) % 1000000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// A window may be gone by the time its properties are read; that is no error here.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

std::string textProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8)
            text.assign(reinterpret_cast<const char *>(data), count);
        XFree(data);
    }
    return text;
}

long cardinalProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            value = *reinterpret_cast<const long *>(data); // Xlib hands 32-bit items as long
        XFree(data);
    }
    return value;
}

// The parent's process id from /proc, or -1.
long parentOf(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The name in parentheses may hold blanks; the fields after the last ')' are plain.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long parent = -1;
    rest >> state >> parent;
    return parent;
}

bool fileExists(const char *path)
{
    struct stat info
    {
    };
    return stat(path, &info) == 0;
}

int usage()
{
    std::fputs("usage: window_start [--wait-file PATH] [--settle MS] [--timeout MS] TITLE -- "
               "COMMAND [ARG...]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const char *waitFile = nullptr;
    double settleMs = 300;
    double timeoutMs = 20000;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0'; i += 2) {
        if (std::strcmp(argv[i], "--wait-file") == 0)
            waitFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--settle") == 0)
            settleMs = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeoutMs = std::atof(argv[i + 1]);
        else
            return usage();
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0)
        return usage();
    const std::string title = argv[i];
    char **command = argv + i + 2;

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("window_start: cannot open the X display (is DISPLAY set?)\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // The selection must be in force before the program can map anything.
    XSync(display, False);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const double start = nowMs();
    pid_t child = 0;
    const int spawnError = posix_spawnp(&child, command[0], nullptr, &attributes, command, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        std::fprintf(stderr, "window_start: cannot start %s: %s\n", command[0],
                     std::strerror(spawnError));
        return 1;
    }
    auto giveUp = [&](const char *why) {
        std::fprintf(stderr, "window_start: %s: %s\n", command[0], why);
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    };
    auto childEnded = [&] {
        int status = 0;
        return waitpid(child, &status, WNOHANG) == child;
    };
    auto titleMatches = [&](Window window) {
        std::string name = textProperty(display, window, netWmName);
        if (name.empty())
            name = textProperty(display, window, XA_WM_NAME);
        return name.compare(0, title.size(), title) == 0;
    };

    // Mapped windows whose title did not match yet: the title may follow the map.
    std::set<Window> untitled;
    Window found = None;
    const int connection = ConnectionNumber(display);
    while (found == None) {
        while (found == None && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root) {
                const Window window = event.xmap.window;
                if (titleMatches(window)) {
                    found = window;
                } else {
                    untitled.insert(window);
                    XSelectInput(display, window, PropertyChangeMask);
                }
            } else if (event.type == UnmapNotify && event.xunmap.event == root) {
                untitled.erase(event.xunmap.window);
            } else if (event.type == PropertyNotify &&
                       untitled.count(event.xproperty.window) != 0 &&
                       (event.xproperty.atom == netWmName || event.xproperty.atom == XA_WM_NAME) &&
                       titleMatches(event.xproperty.window)) {
                found = event.xproperty.window;
            }
        }
        if (found != None)
            break;
        const double left = start + timeoutMs - nowMs();
        if (left <= 0)
            return giveUp("no window with the title appeared in time");
        if (childEnded())
            return giveUp("ended before its window appeared");
        // Wakes up now and then to notice a program that ended without a window.
        pollfd wait{connection, POLLIN, 0};
        poll(&wait, 1, int(std::min(left, 50.0)) + 1);
    }
    const double mappedMs = nowMs() - start;
    std::printf("%.1f\n", mappedMs);
    std::fflush(stdout);

    if (waitFile != nullptr) {
        while (!fileExists(waitFile)) {
            if (nowMs() - start > timeoutMs)
                return giveUp("the file to wait for did not appear in time");
            if (childEnded())
                return giveUp("ended before the file to wait for appeared");
            sleepMs(2);
        }
    }
    sleepMs(settleMs);

    const long owner = cardinalProperty(display, found, netWmPid);
    if (owner <= 0 || (owner != child && parentOf(owner) != child))
        return giveUp("the window's process is neither the command nor its child");
    kill(pid_t(owner), SIGTERM);
    XCloseDisplay(display);
    waitpid(child, nullptr, 0);
    return 0;
}
