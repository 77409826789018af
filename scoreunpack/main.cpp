// ScoreUnpack: starts the compression tool to unpack scoreboard.bin in the current folder and
// ends at once, leaving the tool to finish on its own. On Windows the tool's console window
// shows minimized.

#include "console.h"
#include "shown_path.h"
#include "tool_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

const QString kTool = QStringLiteral("zlib2.dll");

// Double-clicked, ScoreUnpack has no console: its user sees a failure in a message box, for
// ending without a word would read as success.
void reportError(const QString &message)
{
    zelmor::reportFailure(QStringLiteral("ScoreUnpack"), message);
}

} // namespace

int main(int argc, char **argv)
{
    // Only for applicationDirPath(): no event loop runs.
    QCoreApplication application(argc, argv);

    // Both candidates are absolute or start with "./": a bare name would make QProcess search
    // PATH and could start some other zlib2.dll.
    const QString ownFolder = QCoreApplication::applicationDirPath();
    const QString currentFolder = QDir::currentPath();
    const QString ownTool = ownFolder.isEmpty() ? QString() : ownFolder + '/' + kTool;
    const QString currentTool =
        (currentFolder.isEmpty() ? QStringLiteral(".") : currentFolder) + '/' + kTool;

    for (const QString &tool : {ownTool, currentTool}) {
        if (tool.isEmpty() || !QFileInfo(tool).isFile())
            continue;
        QProcess process;
        process.setProgram(tool);
        process.setArguments({QStringLiteral("scoreboard.bin"), QStringLiteral("-d")});
        process.setWorkingDirectory(currentFolder);
        // The tool must not hold on to a caller's input or output pipe after we have ended, or a
        // caller reading our output would wait for the tool after all. Its error line still
        // reaches a terminal through the inherited stderr.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        zelmor::setToolWindow(process, zelmor::ToolWindow::Minimized);
        if (process.startDetached())
            return 0;
        reportError(QStringLiteral("cannot start '%1' (%2); make sure it is the compression tool "
                                   "and may be executed")
                        .arg(zelmor::shownPath(tool), process.errorString()));
        return 1;
    }
    reportError(QStringLiteral("%1 not found; looked for '%2' and '%3'. Put %1 next to "
                               "ScoreUnpack or in the current folder")
                    .arg(kTool,
                         ownTool.isEmpty() ? QStringLiteral("(own folder unknown)")
                                           : zelmor::shownPath(ownTool),
                         zelmor::shownPath(currentTool)));
    return 1;
}
