// A refused table of a million bad rows, and one whose single name cell holds a megabyte: reading
// it and wording the refusal that both programs give (the window shows the same lines in its
// warning box). Both once took many seconds and hundreds of megabytes; the refusal's length is
// reported with each run, and stays bounded whatever the table's size.
#include "tables/team_changes.h"
#include "tables/team_tables.h"
#include "working_copy_fixture.h"

#include <benchmark/benchmark.h>

namespace {

void refuse(benchmark::State &state, const QByteArray &table, bool againstTheFile)
{
    const QByteArray workingCopy = zelmor::test::WorkingCopyBuilder().bytes();
    qsizetype shown = 0;
    for (auto _ : state) {
        QList<zelmor::tables::TeamChange> changes;
        zelmor::tables::TableProblems problems;
        if (zelmor::tables::readChanges(table, &changes, &problems) && againstTheFile)
            zelmor::tables::checkValues(workingCopy, changes, &problems);
        if (problems.isEmpty()) {
            state.SkipWithError("the table was not refused");
            break;
        }
        const QStringList lines = zelmor::tables::refusalLines(
            QStringLiteral("teams.csv"), problems, QStringLiteral("unnamed_1165.bin"));
        shown = lines.join(QLatin1Char('\n')).size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["refusal_characters"] = double(shown);
}

void millionBadRows(benchmark::State &state)
{
    refuse(state, QByteArray("index,name\n") + QByteArray("400,x\n").repeated(1000000), false);
}

void megabyteNameCell(benchmark::State &state)
{
    refuse(state, QByteArray("index,name\n1,") + QByteArray(1024 * 1024, 'n') + "\n", true);
}

} // namespace

BENCHMARK(millionBadRows)->Unit(benchmark::kMillisecond);
BENCHMARK(megabyteNameCell)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
