#include "main_window.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZelmorEdit"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    zelmor::MainWindow window;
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
