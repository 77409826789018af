// Open-to-loaded and save-to-reloaded with the real compression tool, as the user waits for
// them: from the click until the table holds the teams again. The 100 ms follow-up timers are
// part of what is measured; followUpTimer, that timer alone on an event loop, is the floor
// that the two steps cannot go below.
#include "programs.h"
#include "team_data_layout.h"
#include "team_table.h"
#include "working_copy.h"
#include "working_copy_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

const QString kTool = QStringLiteral(ZLIB2_TOOL);

// A real game file: the fixture packed by the tool.
QString packedGameFile(const QTemporaryDir &dir)
{
    const QString game = dir.filePath("unnamed_1165.bin");
    return zelmor::test::packWithRealTool(zelmor::test::WorkingCopyBuilder().bytes(), game)
               ? game
               : QString();
}

// Runs the event loop until the working copy reports a load or a failure.
bool waitForLoad(zelmor::WorkingCopy &copy)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&copy, &zelmor::WorkingCopy::loaded, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&copy, &zelmor::WorkingCopy::failed, &loop, [&] { loop.quit(); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

bool openAndLoad(zelmor::WorkingCopy &copy, const QString &game)
{
    QString error;
    return copy.open([&](const zelmor::OpenDialogRequest &) { return game; }, &error) &&
           waitForLoad(copy);
}

void openToLoaded(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString game = packedGameFile(dir);
    zelmor::TeamTable table;
    zelmor::WorkingCopy copy(table, kTool);
    for (auto _ : state) {
        if (!openAndLoad(copy, game)) {
            state.SkipWithError("open failed");
            break;
        }
    }
    QString error;
    copy.cleanUp(&error);
}

void saveToReloaded(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString game = packedGameFile(dir);
    zelmor::TeamTable table;
    zelmor::WorkingCopy copy(table, kTool);
    if (!openAndLoad(copy, game)) {
        state.SkipWithError("open failed");
        return;
    }
    QString error;
    int round = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("Renamed %1").arg(++round);
        if (!zelmor::layout::writeTeamNames(copy.workingCopyPath(), 5, name, "RN", &error) ||
            !copy.startCopyBack(&error) || !waitForLoad(copy)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    copy.cleanUp(&error);
}

// One follow-up timer by itself, with the working copy's interval and timer type, on a fresh
// event loop, as the steps above wait for it.
void followUpTimer(benchmark::State &state)
{
    for (auto _ : state) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(zelmor::WorkingCopy::kFollowUpDelayMs);
        loop.exec();
    }
}

} // namespace

BENCHMARK(openToLoaded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(saveToReloaded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(followUpTimer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
