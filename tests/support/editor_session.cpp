// The editor's window as ZelmorEdit runs it, ended from outside the way ZelmorEdit is
// (endWhenAskedFromOutside), left by its user in a state that holds unapplied edits: once the
// game file named first is loaded, the grid of teams open with an edit ("grid"), the same with
// the grid's question whether to drop it up ("asking"), or the preview of the table named third
// up ("preview"). It then writes "ready" on standard output.
// Usage: editor_session GAME_FILE grid|asking|preview [TABLE]

#include "main_window.h"
#include "platform/termination_signals.h"
#include "window/session_end.h"
#include "window/team_grid_dialog.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void sayReady()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    const QString mode = arguments.at(2);
    const QString table = arguments.value(3);
    zelmor::MainWindow window(QStringLiteral(ZLIB2_TOOL), {}, {},
                              [table](const zelmor::TeamFileRequest &) { return table; });
    const auto endOnSignal = zelmor::endWhenAskedFromOutside(app);
    window.show();
    bool left = false;
    // Loaded and idle: the grid and an import may begin.
    QObject::connect(&window.workingCopy(), &zelmor::WorkingCopy::busyChanged, &window, [&] {
        if (left || window.workingCopy().isBusy() || !window.workingCopy().hasLoadedFile())
            return;
        left = true;
        if (mode == QLatin1String("preview")) {
            // The preview runs its own loop; "ready" comes from inside it.
            QTimer::singleShot(300, &sayReady);
            QTimer::singleShot(0, &window, [&window, table] { window.importTeams(table); });
            return;
        }
        window.editTeams();
        auto *grid = window.findChild<zelmor::TeamGridDialog *>();
        if (!grid)
            qFatal("no grid");
        grid->grid().setData(grid->grid().index(7, zelmor::tables::TeamGrid::NameColumn),
                             QStringLiteral("Ajax"));
        if (mode == QLatin1String("asking")) {
            QTimer::singleShot(300, &sayReady);
            QTimer::singleShot(0, grid, [grid] { grid->reject(); });
            return;
        }
        sayReady();
    });
    window.openGameFile(arguments.at(1));
    return app.exec();
}
