#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Running programs from tests: the one program runner, the one writer of stand-ins for the
// compression tool, and the one way to pack a game file with the real tool.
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

// The fake tool's step that hands the call to the real tool unchanged.
inline const QString kRunReal = QStringLiteral("exec \"$REAL\" \"$@\"");

// Writes an executable stand-in for the compression tool at path (its folder is made): a shell
// script that runs `unpack` for the call "NAME -d" and `pack` for "NAME", with REAL set to the
// real tool so that a step can fail around a real run; for faults the stand-in program below
// cannot play. Stops the test program when it cannot, and always on Windows, which cannot start
// a script as zlib2.dll (such a test skips there first, with kNeedsShellFakeTool).
QString writeFakeTool(const QString &path, const QString &pack, const QString &unpack = kRunReal,
                      const QString &shebang = QStringLiteral("#!/bin/sh"));

// Puts at path (its folder is made) a stand-in for the compression tool that every platform can
// run: a small program that follows, for "NAME -d" and for "NAME", the steps set with
// setStandInSteps (sleep MS, say TEXT, write TEXT, copy PATH, real, exit N, crash, record LABEL
// DIR, hold PATH, ended DIR; see stand_in_tool.cpp), and runs the real tool, copied beside it,
// while none are set. Stops the test program when it cannot.
QString writeStandInTool(const QString &path);
enum class ToolStep { Pack, Unpack };
// Sets the stand-in's steps for one direction; no steps: it runs the real tool. False when the
// steps cannot be written.
bool setStandInSteps(const QString &standInPath, ToolStep direction, const QStringList &steps);
// The process numbers of the stand-in's runs that its "record LABEL folder" step has recorded.
QList<qint64> recordedRuns(const QString &folder);
// The process with this number has ended (and its parent has collected it).
bool processHasEnded(qint64 pid);

// Packs unpacked with the real tool into a game file at gameFile, replacing it: a container as
// the game has it. False when the tool fails.
bool packWithRealTool(const QByteArray &unpacked, const QString &gameFile);

// Makes folder read-only, or writable again: for root, whom permissions do not stop, through the
// immutable flag. False when this machine cannot do it, as on Windows (kNoReadOnlyFolders).
bool setFolderReadOnly(const QString &folder, bool readOnly);

} // namespace zelmor::test
