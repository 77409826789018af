#include "main_window.h"
#include "platform/console.h"
#include "platform/termination_signals.h"
#include "platform/window_platform.h"
#include "window/application.h"
#include "window/session_end.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

namespace {

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Renames teams and relinks banners in the PES 2009 team data file."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The game file to open at start (unnamed_1165.bin). Put -- before a name "
                       "that starts with a dash."),
        QStringLiteral("[FILE]"));
}

// --help and --version show no window, so they are answered before the QApplication exists: on
// a machine without a display (a console over ssh, a build server) its platform plugin ends the
// program. Ends the program when it answers. A command line it cannot read is left to the
// QApplication's reading, which takes out Qt's own options (-platform, -style) first.
void answerWithoutWindow(int &argc, char *argv[])
{
    const QCoreApplication core(argc, argv);
    zelmor::nameProgram();
    QCommandLineParser parser;
    describeCommandLine(parser);
    if (!parser.parse(QCoreApplication::arguments()) || parser.positionalArguments().size() > 1)
        return;
    if (parser.isSet(kHelp))
        parser.showHelp();
    if (parser.isSet(kVersion))
        parser.showVersion();
}

} // namespace

int main(int argc, char *argv[])
{
    // Its help or a failure told to a reader that has gone must not kill it.
    zelmor::ignoreBrokenPipes();
    zelmor::chooseFontEngine();
    answerWithoutWindow(argc, argv);
    QApplication app(argc, argv);
    zelmor::describeApplication();

    QCommandLineParser parser;
    describeCommandLine(parser);
    const bool parsed = parser.parse(QApplication::arguments());
    if (!parsed || parser.positionalArguments().size() > 1) {
        const QString error = parsed ? QStringLiteral("Give at most one FILE: the editor opens one "
                                                      "game file at a time, and was given %1.")
                                           .arg(parser.positionalArguments().size())
                                     : parser.errorText();
        // Started from the desktop (an icon, two files dropped on it), the user sees a box.
        zelmor::reportFailure(QApplication::applicationName(),
                              error + QStringLiteral("\n\n") + parser.helpText().trimmed());
        return 2;
    }
    if (parser.isSet(kHelp))
        parser.showHelp();
    if (parser.isSet(kVersion))
        parser.showVersion();

    zelmor::MainWindow window;
    // Asked to end from outside, the editor closes as if its window were closed, without asking:
    // the working copy is deleted and the game file's lock released. A dialog or a box that is
    // up closes too.
    const auto endOnSignal = zelmor::endWhenAskedFromOutside(app);
    window.show();
    // A game file named on the command line (as a desktop's "Open with" passes it) is opened
    // once the window is up.
    if (!parser.positionalArguments().isEmpty()) {
        const QString path = parser.positionalArguments().constFirst();
        QTimer::singleShot(0, &window, [&window, path] { window.openGameFile(path); });
    }
    return app.exec();
}
