#include "main_window.h"
#include "termination_signals.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZelmorEdit"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    zelmor::MainWindow window;
    // Asked to end from outside, the editor closes as if its window were closed: the working copy
    // is deleted and the game file's lock released. A warning box that is up closes too.
    const zelmor::TerminationSignals endOnSignal([](int) { QApplication::closeAllWindows(); });
    window.show();
    // A game file named on the command line (as a desktop's "Open with" passes it) is opened
    // once the window is up.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString path = arguments.at(1);
        QTimer::singleShot(0, &window, [&window, path] { window.openGameFile(path); });
    }
    return app.exec();
}
