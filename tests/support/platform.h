#pragma once

#include <QTest>

// The one way a test says that it means nothing on Windows: ZELMOR_SKIP_ON_WINDOWS with one of
// the reasons below, so that every such skip reads the same in every test's output. The calls
// that do not exist on Windows stay inside #ifndef Q_OS_WIN after the skip.
namespace zelmor::test {

#ifdef Q_OS_WIN
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

inline constexpr char kNoPosixPipes[] =
    "reads a program's output through a POSIX pipe and poll(), which Windows does not have";
inline constexpr char kNoSignals[] = "POSIX signals do not exist on Windows";
inline constexpr char kNoResourceLimits[] =
    "Windows has no resource limits (setrlimit) for a process or its children";
inline constexpr char kNoFileModes[] = "Windows has no file modes (0640 and the like)";
inline constexpr char kNoFifos[] = "Windows has no FIFOs (named pipes in a folder)";
inline constexpr char kNoDeviceFiles[] =
    "Windows has no device files such as /dev/zero, nor links to them";
inline constexpr char kNoKernelFiles[] =
    "Windows has no /proc or /sys files whose size changes on reading";
inline constexpr char kNoReadOnlyFolders[] =
    "Windows has no read-only folders: the attribute does not stop files being made or deleted";

} // namespace zelmor::test

#define ZELMOR_SKIP_ON_WINDOWS(reason)                                                             \
    do {                                                                                           \
        if (zelmor::test::kOnWindows)                                                              \
            QSKIP(reason);                                                                         \
    } while (false)
