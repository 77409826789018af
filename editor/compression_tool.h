#pragma once

#include "platform/tool_window.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class QEventLoop;

namespace zelmor {

// Runs the outside compression tool "zlib2.dll" as its own process, one run at a time, and tells
// when the run has ended and whether it succeeded: without blocking the event loop (start(), the
// editor) or waiting for the end within a time bound (run(), zelmor-teams and ScoreUnpack). The
// one runner of all three programs: it owns the tool's name, its naming rules and where it is
// looked for, keeps only the tail of its error output, words the failure messages and stops a
// tool.
//
// A run succeeds only when the process started, exited normally with code 0 and left the output
// file that the caller expects. That file is deleted before the tool starts, so an output left
// over from an earlier run can never pass for this run's.
//
// The tool writes its output through a temporary file beside it (the output's name, a dot and six
// letters or digits) and removes that file when it fails or is asked to end. A stop leaves none
// of it: the tool is asked to end where the platform allows (askToolToEnd), and killed when it
// cannot be asked or does not end in time; once it has ended, every such file that appeared
// during the run is removed, as after a crash. Files of that form that were there before the run
// are never touched.
class CompressionTool : public QObject
{
    Q_OBJECT

public:
    static inline const QString kProgramName = QStringLiteral("zlib2.dll");
    // The tool's naming rules: "NAME -d" unpacks NAME into NAME.unzlib, "NAME" packs NAME into
    // NAME.zlib, both in NAME's folder.
    static inline const QString kUnpackedSuffix = QStringLiteral(".unzlib");
    static inline const QString kPackedSuffix = QStringLiteral(".zlib");
    enum class Direction { Unpack, Pack };
    // The file that the tool writes for input: input + ".unzlib" or input + ".zlib".
    static QString outputPath(Direction direction, const QString &input);
    // How long run() waits by default before it stops the tool.
    static constexpr int kRunTimeoutMs = 5 * 60 * 1000;

    // programPath: the tool to start; an empty path means defaultProgramPath().
    explicit CompressionTool(const QString &programPath = QString(), QObject *parent = nullptr);
    ~CompressionTool() override;

    // The tool beside the running program.
    static QString defaultProgramPath();
    // Where a program that names the tool by its bare name looks for it, in this order: the
    // running program's folder, then the current folder. An entry is empty when that folder is
    // unknown.
    static QStringList bareNamePaths();
    QString programPath() const { return m_programPath; }

    // How the tool's window shows on the next starts (Windows only; a console program there).
    // By default it has none, as a program run from a console expects.
    void setWindow(ToolWindow window) { m_window = window; }
    // When the tool works on a private copy of a user's file: the copy's bare name (as the tool
    // gets it) and how messages name the file it is a copy of. Messages then name that file,
    // never the copy or its folder, whose names mean nothing to the user.
    void nameInputAs(const QString &privateName, const QString &shown)
    {
        m_privateInput = privateName;
        m_shownInput = shown;
    }

    // Starts the tool with arguments in workingFolder. False, with *error naming the tool, when
    // a run is under way, the tool is missing, or the stale output cannot be removed; finished()
    // follows every start that returned true, exactly once, and never from inside start().
    bool start(const QStringList &arguments, const QString &workingFolder,
               const QString &expectedOutput, QString *error);
    // start() by the naming rules: the tool gets input's bare name (and "-d" to unpack) and runs
    // in input's folder; outputPath(direction, input) is the output it must leave.
    bool start(Direction direction, const QString &input, QString *error);
    bool isRunning() const;

    // Runs the tool on input and waits for its end, at most timeoutMs; the calling thread's
    // events (a termination signal's among them) are handled meanwhile. True when the run
    // succeeded, as finished(true) would say; otherwise *error says what went wrong in the words
    // of finished(). A tool over its time is stopped (asked, then killed) and reported. No
    // finished() is emitted for a run of run(). When a stop leaves something behind (the tool's
    // unfinished file, a process that would not end), *error says so, and so does *leftBehind
    // when it is not null.
    bool run(Direction direction, const QString &input, QString *error,
             int timeoutMs = kRunTimeoutMs, QString *leftBehind = nullptr);
    // Ends the run() under way, from inside it (a handler of the signal that asks the program to
    // end): the tool is stopped and run() returns false, *error saying the run was interrupted.
    // Nothing happens when no run() is under way.
    void interrupt();

    // Gives a running tool up to msecs to end, then stops it (asked, then killed) and removes its
    // unfinished temporary file; every wait is bounded, and a process that cannot be ended is
    // left behind rather than waited for. No finished() follows. False, with *error (when not
    // null) saying what stayed, when the tool could not be ended or its file could not be
    // removed.
    bool abandon(int msecs, QString *error = nullptr);

    // The tool as a program finds it that names it by its bare name (ScoreUnpack): the first of
    // bareNamePaths() that is a file. Empty, with *error naming every path looked at, when
    // neither holds the tool.
    static QString findByBareName(QString *error);

signals:
    void finished(bool ok, const QString &error);

private:
    // The tool's arguments for input by the naming rules: its bare name, and "-d" to unpack.
    static QStringList argumentsFor(Direction direction, const QString &input);
    // What every start shares: the arguments, the working folder, and none of the caller's input
    // or output.
    static void prepare(QProcess &process, const QStringList &arguments,
                        const QString &workingFolder);
    // Removes the tool's temporary files that appeared since the start; the ones that could not
    // be removed, as shown to a user.
    QStringList removeLeftovers();
    void emitFinished(bool ok, const QString &error);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError processError);
    QString commandLine() const;

    QString m_programPath;
    QString m_privateInput;
    QString m_shownInput;
    std::optional<ToolWindow> m_window;
    QProcess *m_process = nullptr;
    QString m_expectedOutput;
    // The tool's temporary files beside the expected output when the run started: not ours.
    QStringList m_temporariesBefore;
    ToolErrorOutput *m_errors = nullptr;
    bool m_starting = false;
    bool m_ended = false;
    // Set while run() waits: the loop to end, and why it ended.
    QEventLoop *m_waiting = nullptr;
    bool m_interrupted = false;
};

} // namespace zelmor
