// bare_window: the smallest Qt Widgets program that looks like the editor from outside, an
// empty main window with one menu. scripts/bench starts it in turn with ZelmorEdit to tell the
// cost of Qt itself from the editor's own cost at start.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    QMenuBar *bar = window.menuBar();
    bar->setNativeMenuBar(false);
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Open..."));
    file->addAction(QStringLiteral("Exit"), &app, &QApplication::quit);
    // ZelmorEdit's client size (701 x 571 pixels) below the menu bar: both windows then draw and
    // keep a back buffer of the same size, and the comparison shows only what the editor adds.
    window.resize(701, 571 + bar->sizeHint().height());
    window.show();
    return app.exec();
}
