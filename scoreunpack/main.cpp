// ScoreUnpack: has the compression tool unpack scoreboard.bin in the current folder into
// scoreboard.bin.unzlib, waits for it (within the runner's time bound) and says so when it fails.
// On Windows the tool's console window shows minimized meanwhile.

#include "compression_tool.h"
#include "platform/console.h"
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace {

// Double-clicked, ScoreUnpack has no console: its user sees a failure in a message box, for
// ending without a word would read as success.
int exitFailed(const QString &message)
{
    zelmor::reportFailure(QStringLiteral("ScoreUnpack"), message);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // A failure told to a reader that has gone is lost, but must not kill the program.
    zelmor::ignoreBrokenPipes();
    // The event loop reads the tool's error output while run() waits for its end.
    QCoreApplication application(argc, argv);

    using zelmor::CompressionTool;
    QString error;
    const QString tool = CompressionTool::findByBareName(&error);
    if (tool.isEmpty())
        return exitFailed(error);
    CompressionTool runner(tool);
    runner.setWindow(zelmor::ToolWindow::Minimized);
    // The tool's error output (a missing scoreboard.bin, a damaged one) went only to its own
    // minimized console, which closes as it ends: the runner keeps its tail for the message.
    if (!runner.run(CompressionTool::Direction::Unpack,
                    QDir::current().absoluteFilePath(QStringLiteral("scoreboard.bin")), &error))
        return exitFailed(QStringLiteral("scoreboard.bin was not unpacked. ") + error);
    return 0;
}
