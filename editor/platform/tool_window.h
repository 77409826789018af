#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>

class QProcess;
class QString;
class QTimer;

namespace zelmor {

// How the compression tool's process meets the platform: the window it shows, how its error
// output is read, and whether it can be asked to end. The tool is a console program: on Windows
// it gets a console window of its own, shown as asked; elsewhere it has none and the window
// changes nothing.
enum class ToolWindow { Normal, Minimized };

// Makes the next start of `process` show the tool's window as `window` says.
void setToolWindow(QProcess &process, ToolWindow window);

// Whether the file at path can be started as the tool: a file at all, and on Linux one with the
// right to execute. Windows calls a file executable by its suffix (.exe, .com, ...), which the
// tool's name lacks: there a file that cannot run shows as a failed start instead.
bool isRunnableTool(const QString &path);

// Asks the running tool to end, so that it removes its half-written temporary file first: on
// Linux SIGTERM, as a session's end would send it. False where a console program cannot be asked:
// on Windows terminate() posts WM_CLOSE, which a console program never sees, and a console control
// event reaches only the processes of the sender's own console (the editor's tool has one of its
// own); the caller then ends the tool at once and removes what it left.
bool askToolToEnd(QProcess &process);

// The tool's error output, read as it comes, of which only the last tailBytes bytes are kept
// however much the tool writes. On Linux it comes through QProcess's channel, which reads no more
// than the pipe holds each time it is asked. On Windows QProcess's reader would take in
// everything that arrives before the event loop gets to it, so the tool writes into a pipe of
// ours of a fixed size instead, read in bounded steps on a short timer, and a tool that writes
// faster than that waits.
class ToolErrorOutput : public QObject
{
public:
    explicit ToolErrorOutput(qsizetype tailBytes, QObject *parent = nullptr);
    ~ToolErrorOutput() override;

    // Before process starts: its error output comes here, and its window shows as `window` says
    // (none: as QProcess starts a console program). For one start only.
    void attach(QProcess &process, std::optional<ToolWindow> window);
    // The last tailBytes bytes the tool has written; what has arrived and not yet been read is
    // read first.
    QByteArray tail();

private:
    // Reads what has arrived, at most maxBytes of it; how much it read.
    qint64 readAvailable(qint64 maxBytes);
    void keep(const QByteArray &bytes);
    void closePipe();

    qsizetype m_tailBytes;
    QByteArray m_tail;
    QPointer<QProcess> m_process;
    // Windows only: the two ends of the pipe (HANDLEs), and the timer that reads it.
    void *m_readEnd = nullptr;
    void *m_writeEnd = nullptr;
    QTimer *m_poll = nullptr;
};

} // namespace zelmor
