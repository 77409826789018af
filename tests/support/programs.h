#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Running programs from tests: the one program runner, the one stand-in for the compression
// tool, and the one way to pack a game file with the real tool.
namespace zelmor::test {

// The tool that the build made.
QString realToolPath();

struct ProgramRun
{
    int exitCode = -1; // -1: did not start, crashed, or did not end in time
    QByteArray out;
    QByteArray errors;
};

struct RunOptions
{
    QString folder;        // the working folder; empty: the current one
    int timeoutMs = 60000; // a program still running then is killed
#ifndef Q_OS_WIN
    std::function<void()> inChild; // runs in the child just before the program starts
#endif
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Starts a process whose program and arguments are set and waits until it runs; false, with the
// reason logged, when it does not start within timeoutMs. Under Wine a failed start is tried
// again.
bool startProgram(QProcess &process, int timeoutMs = 30000);

// Runs program with arguments and waits for its end.
ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const RunOptions &options = {});
// The same in folder, with the other options' defaults.
ProgramRun runProgram(const QString &program, const QStringList &arguments, const QString &folder);

// Puts at path (its folder is made) a stand-in for the compression tool that every platform can
// run: a small program that follows, for "NAME -d" and for "NAME", the steps set with
// setStandInSteps (sleep MS, say TEXT, write TEXT, copy PATH, real, exit N, crash, record LABEL
// DIR, hold PATH, ended DIR, partial, deaf, flood N, cut N, append TEXT, touch NAME, run PROGRAM
// ARGUMENTS; see stand_in_tool.cpp), and runs the real tool, copied beside it, while none are
// set. Stops the test program when it cannot.
QString writeStandInTool(const QString &path);
// Puts at path (its folder is made) a tool that cannot start on any platform: a file that is not
// a program, though allowed to run, as a user's broken download would be. Stops the test program
// when it cannot.
QString writeNotAProgram(const QString &path);
enum class ToolStep { Pack, Unpack };
// Sets the stand-in's steps for one direction; no steps: it runs the real tool. False when the
// steps cannot be written.
bool setStandInSteps(const QString &standInPath, ToolStep direction, const QStringList &steps);
// The process numbers of the stand-in's runs that its "record LABEL folder" step has recorded.
QList<qint64> recordedRuns(const QString &folder);
// The runs of the stand-in that were asked to end (its "partial" step heard the request).
QList<qint64> askedRuns(const QString &folder);
// The process with this number has ended: it is gone, or it has exited and another process than
// this one has still to collect it (a zombie: an orphan where nothing reaps them). A child of this
// process has ended once this process has collected it.
bool processHasEnded(qint64 pid);
// The tool's temporary files (the output's name, a dot and six letters or digits) beside output.
QStringList toolTemporaries(const QString &output);
// The most memory this process has held at once, in KiB.
qint64 peakMemoryKiB();
#ifdef Q_OS_WIN
// Sends Ctrl+C to the console of the process pid, as a user's Ctrl+C there does: every process on
// that console hears it. A helper program attaches to that console and sends it, so that this
// test program keeps its own console (or none). False, with the reason logged, when it fails.
bool sendCtrlC(qint64 pid);
#endif

// Packs unpacked with the real tool into a game file at gameFile, replacing it: a container as
// the game has it. False when the tool fails.
bool packWithRealTool(const QByteArray &unpacked, const QString &gameFile);

// Makes folder read-only, or writable again: for root, whom permissions do not stop, through the
// immutable flag. False when this machine cannot do it, as on Windows (kNoReadOnlyFolders).
bool setFolderReadOnly(const QString &folder, bool readOnly);

} // namespace zelmor::test
