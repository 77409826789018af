// One load of the 325 teams from a working copy that sits in the page cache.
#include "team_table.h"
#include "working_copy_fixture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void loadTeamTable(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("unnamed_1165.bin.unzlib");
    if (!zelmor::test::WorkingCopyBuilder().writeTo(path)) {
        state.SkipWithError("cannot write the working copy");
        return;
    }
    zelmor::TeamTable table;
    QString error;
    for (auto _ : state) {
        if (!table.load(path, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(table.entry(324).slot);
    }
}

} // namespace

BENCHMARK(loadTeamTable)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
