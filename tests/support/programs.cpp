#include "programs.h"

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>

#include <psapi.h>
#else
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zelmor::test {

QString realToolPath()
{
    return QStringLiteral(ZLIB2_TOOL);
}

// On Windows a start that reports FailedToStart gets up to two more attempts, 500 ms apart. A
// timeout is not retried, because the process may still be starting and QProcess refuses a second
// start() until it is back to NotRunning.
bool startProgram(QProcess &process, int timeoutMs)
{
    process.start();
    bool started = process.waitForStarted(timeoutMs);
#ifdef Q_OS_WIN
    // Under Wine on a busy machine a start now and then fails for no reason of the program's:
    // a start that failed has done nothing, so trying again hides no fault of ours.
    for (int retry = 0; !started && process.error() == QProcess::FailedToStart && retry < 2;
         ++retry) {
        QThread::msleep(500);
        process.start();
        started = process.waitForStarted(timeoutMs);
    }
#endif
    if (!started)
        qWarning("%s did not start: %s", qPrintable(process.program()),
                 qPrintable(process.errorString()));
    return started;
}

// A run that fails gives back a default ProgramRun, exit code -1 with empty output; what the
// program wrote to its error output goes to the log instead. The limit counts separately for the
// start and for the run, so with 60000 ms a call can last about two minutes.
ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const RunOptions &options)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(options.environment);
    if (!options.folder.isEmpty())
        process.setWorkingDirectory(options.folder);
#ifndef Q_OS_WIN
    if (options.inChild)
        process.setChildProcessModifier(options.inChild);
#endif
    if (!startProgram(process, options.timeoutMs))
        return {};
    const bool ended = process.waitForFinished(options.timeoutMs);
    if (ended && process.exitStatus() == QProcess::NormalExit)
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    // After a crash the process is already gone, but after a timeout it still runs. kill() does
    // not wait, so the second wait collects the process and its last error output before both are
    // logged.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    // Say why: "exit code -1" alone does not tell a crash from a program that hung.
    qWarning("%s %s: %s (exit code 0x%x); its error output: %s", qPrintable(program),
             ended ? "crashed" : "did not end in time and was stopped",
             qPrintable(process.errorString()), unsigned(process.exitCode()),
             process.readAllStandardError().right(2000).constData());
    return {};
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QString &folder)
{
    RunOptions options;
    options.folder = folder;
    return runProgram(program, arguments, options);
}

QString writeStandInTool(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    for (const auto &[from, to] : {std::pair{QStringLiteral(STAND_IN_TOOL), path},
                                   std::pair{realToolPath(), folder + "/real-zlib2.dll"}}) {
        // QFile::copy refuses to overwrite, so a tool left from an earlier call has to go first.
        QFile::remove(to);
        if (!QFile::copy(from, to) ||
            !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("cannot copy %s to %s", qPrintable(from), qPrintable(to));
    }
    return path;
}

QString writeNotAProgram(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!writeFile(path, "not a program, only text\n") ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool setStandInSteps(const QString &standInPath, ToolStep direction, const QStringList &steps)
{
    const QString stepsPath = QFileInfo(standInPath).absolutePath() +
                              (direction == ToolStep::Pack ? "/pack-steps" : "/unpack-steps");
    if (steps.isEmpty())
        return !QFile::exists(stepsPath) || QFile::remove(stepsPath);
    return writeFile(stepsPath, steps.join('\n').toUtf8());
}

QList<qint64> recordedRuns(const QString &folder)
{
    QList<qint64> pids;
    // The number is the second part between dots: "run.4711.started" gives 4711. The list is
    // sorted by name, not by time, so run 1000 comes before run 999.
    for (const QString &name : QDir(folder).entryList({"run.*.started"}, QDir::Files))
        pids.append(name.section('.', 1, 1).toLongLong());
    return pids;
}

QList<qint64> askedRuns(const QString &folder)
{
    QList<qint64> pids;
    for (const QString &name : QDir(folder).entryList({"run.*.asked"}, QDir::Files))
        pids.append(name.section('.', 1, 1).toLongLong());
    return pids;
}

QStringList toolTemporaries(const QString &output)
{
    const QFileInfo info(output);
    // The output's name is escaped so that its own dots match only dots, and the pattern must
    // cover the whole name. For "game.zlib" it accepts "game.zlib.aB3x9Z" but not
    // "game.zlib.lock", whose ending has four letters.
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    QStringList found;
    for (const QString &name : QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden)) {
        if (form.match(name).hasMatch())
            found.append(name);
    }
    return found;
}

qint64 peakMemoryKiB()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters = {};
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        qFatal("cannot read this program's memory use");
    // Windows counts in bytes, hence the division.
    return qint64(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage = {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        qFatal("cannot read this program's memory use");
    // Linux already gives ru_maxrss in KiB.
    return usage.ru_maxrss;
#endif
}

#ifdef Q_OS_WIN
bool sendCtrlC(qint64 pid)
{
    const ProgramRun sent = runProgram(QStringLiteral(CONSOLE_CTRL_C), {QString::number(pid)});
    if (sent.exitCode != 0)
        qWarning("Ctrl+C did not reach process %lld (%d): %s", pid, sent.exitCode,
                 sent.errors.constData());
    return sent.exitCode == 0;
}
#endif

bool processHasEnded(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
#else
    // A child of this process has not ended for a test until this process has collected it: a
    // runner that leaves its child a zombie is still seen. (WNOWAIT: only looked at, not reaped.)
    siginfo_t child = {};
    if (::waitid(P_PID, id_t(pid), &child, WEXITED | WNOHANG | WNOWAIT) == 0)
        return false;
    // Any other process has ended once it has exited: a zombie waits only for its parent, and an
    // orphan's zombie stays for good where the first process reaps nothing (a container without
    // an init, a new PID namespace). A pidfd reads as ready then, and knows this process's
    // numbers even where /proc is another namespace's.
    const int process = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (process < 0)
        return errno == ESRCH || ::kill(pid_t(pid), 0) != 0;
    pollfd exited = {process, POLLIN, 0};
    const bool ended = ::poll(&exited, 1, 0) == 1;
    ::close(process);
    return ended;
#endif
}

bool packWithRealTool(const QByteArray &unpacked, const QString &gameFile)
{
    const QString input = gameFile + QStringLiteral(".to-pack");
    if (!writeFile(input, unpacked))
        return false;
    // The tool names its output after its input, so gameFile "a/game" is packed from
    // "a/game.to-pack" to "a/game.to-pack.zlib", which then takes the game file's name.
    const ProgramRun run =
        runProgram(realToolPath(), {QFileInfo(input).fileName()}, QFileInfo(input).absolutePath());
    QFile::remove(input);
    // QFile::rename does not replace an existing file, so the old game file goes first. It is gone
    // even when the tool failed.
    QFile::remove(gameFile);
    return run.exitCode == 0 && QFile::rename(input + QStringLiteral(".zlib"), gameFile);
}

bool setFolderReadOnly(const QString &folder, bool readOnly)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder)
    Q_UNUSED(readOnly)
    return false;
#else
    if (::geteuid() == 0)
        return runProgram(QStringLiteral("chattr"), {readOnly ? "+i" : "-i", folder}).exitCode == 0;
    // Without the write permission, entries can be listed and opened but not made or deleted. Call
    // this again with false before removing the folder.
    return QFile::setPermissions(folder,
                                 readOnly ? QFile::ReadOwner | QFile::ExeOwner
                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

} // namespace zelmor::test
