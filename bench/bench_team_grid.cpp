// The grid of teams as its user waits for it: "Edit Teams..." until the dialog with its 325 rows
// is shown, and Ctrl+V of 325 names until the grid shows them checked (painted).
#include "tables/team_grid.h"
#include "team_data_layout.h"
#include "window/team_grid_dialog.h"
#include "working_copy_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTableView>
#include <QTest>
#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

// Built on the first call and then reused, so only the first dialog pays for making the fixture.
const QByteArray &teams()
{
    static const QByteArray bytes = zelmor::test::WorkingCopyBuilder().bytes();
    return bytes;
}

// The caller owns the dialog; both benchmarks hold it in a unique_ptr. The callback answers false
// to whatever changes it is handed.
zelmor::TeamGridDialog *makeDialog()
{
    return new zelmor::TeamGridDialog(
        teams(), QString(), [](const QList<zelmor::tables::TeamChange> &) { return false; });
}

void gridOpenToShown(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<zelmor::TeamGridDialog> dialog(makeDialog());
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            state.SkipWithError("the grid was not shown");
            break;
        }
        // Closing is not timed. The reset belongs inside the pause: left to the end of the loop
        // body, the destructor would run with the clock on.
        state.PauseTiming();
        dialog->hide();
        dialog.reset();
        state.ResumeTiming();
    }
}

void pasteOf325Names(benchmark::State &state)
{
    std::unique_ptr<zelmor::TeamGridDialog> dialog(makeDialog());
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get())) {
        state.SkipWithError("the grid was not shown");
        return;
    }
    QString names;
    for (int team = 0; team < zelmor::layout::kTeamCount; ++team)
        names += QStringLiteral("Pasted club number %1\r\n").arg(team);
    QApplication::clipboard()->setText(names);
    auto *view = dialog->findChild<QTableView *>(QStringLiteral("teamGrid"));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, zelmor::tables::TeamGrid::NameColumn));
    for (auto _ : state) {
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        // repaint() paints before it returns, while update() would only queue the painting and
        // leave it out of the measured time.
        view->viewport()->repaint();
        if (dialog->grid().changeCount() != zelmor::layout::kTeamCount) {
            state.SkipWithError("the paste was not taken");
            break;
        }
        // Undoing puts the old names back, so the next round again changes all 325 teams instead
        // of pasting names already there. Its repaint is done here to keep that painting out of
        // the next round's time.
        state.PauseTiming();
        dialog->findChild<QUndoStack *>("gridUndo")->undo();
        view->viewport()->repaint();
        state.ResumeTiming();
    }
}

} // namespace

// Real time counts the wait for the window, which CPU time would mostly miss.
BENCHMARK(gridOpenToShown)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(pasteOf325Names)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

int main(int argc, char **argv)
{
    // Widgets and the clipboard need the application object first.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
