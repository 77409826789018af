#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zelmor {

// Runs the outside compression tool "zlib2.dll" as its own process, one run at a time, without
// blocking the event loop, and tells when the run has ended and whether it succeeded.
//
// A run succeeds only when the process started, exited normally with code 0 and left the output
// file that the caller expects. That file is deleted before the tool starts, so an output left
// over from an earlier run can never pass for this run's.
class CompressionTool : public QObject
{
    Q_OBJECT

public:
    static inline const QString kProgramName = QStringLiteral("zlib2.dll");

    // programPath: the tool to start; an empty path means defaultProgramPath().
    explicit CompressionTool(const QString &programPath = QString(), QObject *parent = nullptr);
    ~CompressionTool() override;

    // The tool beside the running program.
    static QString defaultProgramPath();
    QString programPath() const { return m_programPath; }

    // Starts the tool with arguments in workingFolder. False, with *error naming the tool, when
    // a run is under way, the tool is missing, or the stale output cannot be removed; finished()
    // follows every start that returned true, exactly once, and never from inside start().
    bool start(const QStringList &arguments, const QString &workingFolder,
               const QString &expectedOutput, QString *error);
    bool isRunning() const;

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
    QProcess *m_process = nullptr;
    QString m_expectedOutput;
    QByteArray m_errorTail;
    bool m_starting = false;
    bool m_ended = false;
};

} // namespace zelmor
