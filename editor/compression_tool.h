#pragma once

#include "tool_window.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class QEventLoop;

namespace zelmor {

// Runs the outside compression tool "zlib2.dll" as its own process, one run at a time, and tells
// when the run has ended and whether it succeeded: without blocking the event loop (start(), the
// editor) or waiting for the end within a time bound (run(), zelmor-teams). The one runner of
// both programs: it owns the tool's naming rules, keeps only the tail of its error output, words
// the failure messages and stops a tool (asked to end first, then killed).
//
// A run succeeds only when the process started, exited normally with code 0 and left the output
// file that the caller expects. That file is deleted before the tool starts, so an output left
// over from an earlier run can never pass for this run's.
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
    QString programPath() const { return m_programPath; }

    // How the tool's window shows on the next starts (Windows only; a console program there).
    // By default it has none, as a program run from a console expects.
    void setWindow(ToolWindow window) { m_window = window; }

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
    // finished() is emitted for a run of run().
    bool run(Direction direction, const QString &input, QString *error,
             int timeoutMs = kRunTimeoutMs);
    // Ends the run() under way, from inside it (a handler of the signal that asks the program to
    // end): the tool is stopped and run() returns false, *error saying the run was interrupted.
    // Nothing happens when no run() is under way.
    void interrupt();

    // Gives a running tool up to msecs to end, then ends it; every wait is bounded, and a
    // process that cannot be ended is left behind rather than waited for. No finished() follows.
    void abandon(int msecs);

signals:
    void finished(bool ok, const QString &error);

private:
    void collectErrorOutput();
    void emitFinished(bool ok, const QString &error);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError processError);
    QString commandLine() const;

    QString m_programPath;
    std::optional<ToolWindow> m_window;
    QProcess *m_process = nullptr;
    QString m_expectedOutput;
    QByteArray m_errorTail;
    bool m_starting = false;
    bool m_ended = false;
    // Set while run() waits: the loop to end, and why it ended.
    QEventLoop *m_waiting = nullptr;
    bool m_interrupted = false;
};

} // namespace zelmor
