// One load of the 325 teams from a working copy that sits in the page cache, and as its
// reference the read of the same file alone: the difference is what Load adds to the I/O.
#include "team_table.h"
#include "working_copy_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The working copy in a fresh folder; empty when it cannot be written.
QString writeWorkingCopy(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("unnamed_1165.bin.unzlib");
    return zelmor::test::WorkingCopyBuilder().writeTo(path) ? path : QString();
}

void loadTeamTable(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeWorkingCopy(dir);
    if (path.isEmpty()) {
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

void readFileOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeWorkingCopy(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the working copy");
        return;
    }
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the working copy");
            break;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
}

} // namespace

BENCHMARK(loadTeamTable)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(readFileOnly)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
