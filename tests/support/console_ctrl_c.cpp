// Sends Ctrl+C to the console of a process, as a user pressing Ctrl+C there does: every process
// on that console hears it. Usage: console_ctrl_c PID. Exit code 0 once the event is sent.
// A program of its own, because sending means attaching to that console, which a test program
// must not leave for it; this one ignores the event it sends.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const DWORD pid = DWORD(std::strtoul(argv[1], nullptr, 10));
    ::FreeConsole();
    if (!::AttachConsole(pid)) {
        std::fprintf(stderr, "cannot attach to the console of process %lu: error %lu\n",
                     static_cast<unsigned long>(pid), ::GetLastError());
        return 1;
    }
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::fprintf(stderr, "cannot send Ctrl+C: error %lu\n", ::GetLastError());
        return 1;
    }
    // The event reaches the console's processes on threads of their own; this one stays until it
    // has surely been handed out.
    ::Sleep(500);
    return 0;
}
