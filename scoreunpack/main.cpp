// ScoreUnpack: starts the compression tool to unpack scoreboard.bin in the current folder and
// ends at once, leaving the tool to finish on its own. On Windows the tool's console window
// shows minimized.

#include "compression_tool.h"
#include "console.h"

#include <QCoreApplication>
#include <QString>

namespace {

// Double-clicked, ScoreUnpack has no console: its user sees a failure in a message box, for
// ending without a word would read as success.
void reportError(const QString &message)
{
    zelmor::reportFailure(QStringLiteral("ScoreUnpack"), message);
}

} // namespace

int main(int argc, char **argv)
{
    // Only for the program's own folder, where the tool is looked for first: no event loop runs.
    QCoreApplication application(argc, argv);

    QString error;
    if (!zelmor::CompressionTool::startDetached(zelmor::CompressionTool::Direction::Unpack,
                                                QStringLiteral("scoreboard.bin"),
                                                zelmor::ToolWindow::Minimized, &error)) {
        reportError(error);
        return 1;
    }
    return 0;
}
