#include "application.h"
#include "main_window.h"
#include "termination_signals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // Under Wine, where many modders run Windows tools, Qt's GDI font engine leaves the text
    // boxes blank; the FreeType engine built into Qt draws them there and on Windows alike. A
    // platform the user names (QT_QPA_PLATFORM, -platform) still wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
    QApplication app(argc, argv);
    zelmor::describeApplication();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renames teams and relinks banners in the PES 2009 team data file."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The game file to open at start (unnamed_1165.bin). Put -- before a name "
                       "that starts with a dash."),
        QStringLiteral("[FILE]"));
    const bool parsed = parser.parse(QApplication::arguments());
    if (!parsed || parser.positionalArguments().size() > 1) {
        const QString error =
            parsed ? QStringLiteral("Give at most one FILE.") : parser.errorText();
        std::fprintf(stderr, "%s\n\n%s", qPrintable(error), qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help))
        parser.showHelp();
    if (parser.isSet(version))
        parser.showVersion();

    zelmor::MainWindow window;
    // Asked to end from outside, the editor closes as if its window were closed: the working copy
    // is deleted and the game file's lock released. A warning box that is up closes too.
    const zelmor::TerminationSignals endOnSignal([](int) { QApplication::closeAllWindows(); });
#ifdef Q_OS_WIN
    // A window program on Windows hears of a log-off or shut-down only through its windows: Qt
    // asks it to commit its data first, and the window then closes with the same clean-up.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [](QSessionManager &) { QApplication::closeAllWindows(); });
#endif
    window.show();
    // A game file named on the command line (as a desktop's "Open with" passes it) is opened
    // once the window is up.
    if (!parser.positionalArguments().isEmpty()) {
        const QString path = parser.positionalArguments().constFirst();
        QTimer::singleShot(0, &window, [&window, path] { window.openGameFile(path); });
    }
    return app.exec();
}
