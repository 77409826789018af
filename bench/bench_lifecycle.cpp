// Open-to-loaded, save-to-reloaded and import-to-reloaded with the real compression tool, as the
// user waits for them: from the click (for the import: on Apply, its table read and compared
// first; from another game file, that file read and unpacked first; merged from a base, the
// merge) until the table holds the teams again. The 100 ms follow-up timers are part of what is
// measured; followUpTimer, that timer alone on an event loop, is the floor that the steps cannot
// go below. An import of 325 changed teams is meant to cost one Save cycle, not 325. And
// zelmor-teams' apply of a table, from its start until it has ended: the first change of a game
// file, which keeps its untouched copy, against a later one, which finds it kept.
#include "game_file_teams_reader.h"
#include "programs.h"
#include "tables/team_changes.h"
#include "tables/team_grid.h"
#include "tables/team_import.h"
#include "team_data_layout.h"
#include "team_table.h"
#include "test_files.h"
#include "untouched_copy.h"
#include "window/team_edits_session.h"
#include "working_copy.h"
#include "working_copy_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

const QString kTool = QStringLiteral(ZLIB2_TOOL);
const QString kBatchProgram = QStringLiteral(ZELMOR_TEAMS_PROGRAM);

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

// A table that gives each of the 325 teams a new name, short name and slot; `round` makes two
// tables differ in every value.
QByteArray everyTeamChanged(int round)
{
    QByteArray csv("index,name,short,slot\r\n");
    for (int team = 0; team < zelmor::layout::kTeamCount; ++team) {
        csv += QStringLiteral("%1,\"Imported, round %2 team %1\",%3%4,%5\r\n")
                   .arg(team)
                   .arg(round)
                   .arg(QChar(u'A' + round))
                   .arg(team % 100, 2, 10, QChar(u'0'))
                   .arg((team + round) % 256)
                   .toUtf8();
    }
    return csv;
}

// The import of 325 changed teams into the fixture's game file, round after round, from its
// source until reloaded. planRound(round, copy, table, plan, error) reads one of two sources
// that differ in every value (round is 0 or 1) and plans its import.
template <typename PlanRound>
void importRounds(benchmark::State &state, const QString &game, PlanRound planRound)
{
    zelmor::TeamTable table;
    zelmor::WorkingCopy copy(table, kTool);
    if (!openAndLoad(copy, game)) {
        state.SkipWithError("open failed");
        return;
    }
    QString error;
    int round = 0;
    for (auto _ : state) {
        zelmor::team_import::ImportPlan plan;
        if (!planRound(round++ % 2, copy, table, &plan, &error) ||
            plan.changes.size() < zelmor::layout::kTeamCount ||
            !zelmor::team_edits::startImport(copy, table, &plan, &error) || !waitForLoad(copy)) {
            state.SkipWithError("import failed");
            break;
        }
    }
    copy.cleanUp(&error);
}

void importToReloaded(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString game = packedGameFile(dir);
    const QString tables[] = {dir.filePath("round 0.csv"), dir.filePath("round 1.csv")};
    for (int round = 0; round < 2; ++round) {
        if (!zelmor::test::writeFile(tables[round], everyTeamChanged(round))) {
            state.SkipWithError("cannot write the tables");
            return;
        }
    }
    importRounds(state, game,
                 [&](int round, const zelmor::WorkingCopy &copy, const zelmor::TeamTable &table,
                     zelmor::team_import::ImportPlan *plan, QString *error) {
                     zelmor::team_source::Source source;
                     return zelmor::team_import::readSource(tables[round], copy, &source, error) &&
                            zelmor::team_import::planTable(source, copy, table, plan, error);
                 });
}

// Another game file whose 325 teams each differ from the fixture's in name, short name and slot,
// as everyTeamChanged(round) makes them.
bool writeChangedGameFile(const QTemporaryDir &dir, int round, const QString &path)
{
    const QString unpacked = dir.filePath(QStringLiteral("changed %1.unzlib").arg(round));
    QList<zelmor::tables::TeamChange> rows;
    zelmor::tables::TableProblems problems;
    QList<zelmor::tables::FieldChange> written;
    QString error;
    return zelmor::test::writeFile(unpacked, zelmor::test::WorkingCopyBuilder().bytes()) &&
           zelmor::tables::readChanges(everyTeamChanged(round), &rows, &problems) &&
           zelmor::tables::writeChanges(unpacked, rows, &written, &error) &&
           zelmor::test::packWithRealTool(zelmor::test::readFile(unpacked), path);
}

// Reads another game file's teams as the window does: without blocking, through the tool.
bool readGameFileTeams(const zelmor::team_source::Source &source, QByteArray *unpacked)
{
    zelmor::GameFileTeamsReader reader(kTool);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&reader, &zelmor::GameFileTeamsReader::finished, &loop,
                     [&](bool done, const QByteArray &read) {
                         ok = done;
                         *unpacked = read;
                         loop.quit();
                     });
    QString error;
    if (!reader.start(source, &error))
        return false;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

// The same changes as importToReloaded, from another game file instead of a table: it costs the
// unpacking of one file more.
void importFromGameFileToReloaded(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString game = packedGameFile(dir);
    const QString sources[] = {dir.filePath("round 0.bin"), dir.filePath("round 1.bin")};
    for (int round = 0; round < 2; ++round) {
        if (!writeChangedGameFile(dir, round, sources[round])) {
            state.SkipWithError("cannot write the source game files");
            return;
        }
    }
    importRounds(state, game,
                 [&](int round, const zelmor::WorkingCopy &copy, const zelmor::TeamTable &table,
                     zelmor::team_import::ImportPlan *plan, QString *error) {
                     zelmor::team_source::Source source;
                     QByteArray unpacked;
                     return zelmor::team_import::readSource(sources[round], copy, &source, error) &&
                            source.kind == zelmor::team_source::Kind::GameFile &&
                            readGameFileTeams(source, &unpacked) &&
                            zelmor::team_import::planGameFile(sources[round], unpacked, copy, table,
                                                              plan, error);
                 });
}

// The same changes as importToReloaded, typed into the grid of teams (pasted there before Apply,
// not timed): from Apply (the grid's rows, planned as an import) until reloaded.
void gridApplyToReloaded(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString game = packedGameFile(dir);
    const QByteArray base = zelmor::test::WorkingCopyBuilder().bytes();
    zelmor::tables::TeamGrid grids[2];
    for (int round = 0; round < 2; ++round) {
        QList<zelmor::tables::TeamChange> rows;
        zelmor::tables::TableProblems problems;
        QString block;
        if (!zelmor::tables::readChanges(everyTeamChanged(round), &rows, &problems)) {
            state.SkipWithError("cannot read the changes");
            return;
        }
        for (const zelmor::tables::TeamChange &row : rows)
            block += QStringLiteral("%1\t%2\t%3\r\n")
                         .arg(row.name.value_or(QString()), row.shortName.value_or(QString()))
                         .arg(row.slot.value_or(0));
        grids[round].load(base);
        zelmor::tables::GridEdit edit;
        QString why;
        QList<int> teams;
        for (int team = 0; team < zelmor::layout::kTeamCount; ++team)
            teams.append(team);
        if (!grids[round].pasteEdit(block, teams, zelmor::tables::TeamGrid::NameColumn, &edit,
                                    &why)) {
            state.SkipWithError("the paste was refused");
            return;
        }
        grids[round].submitEdit(edit);
    }
    importRounds(state, game,
                 [&](int round, const zelmor::WorkingCopy &copy, const zelmor::TeamTable &table,
                     zelmor::team_import::ImportPlan *plan, QString *error) {
                     return grids[round].markedCount() == 0 &&
                            zelmor::team_import::planEdits(grids[round].rows(), copy, table, plan,
                                                           error);
                 });
}

// The teams of another game file whose 325 teams each differ from the fixture's in name, short
// name and slot, as everyTeamChanged(round) makes them: its unpacked bytes.
bool changedTeams(const QTemporaryDir &dir, int round, QByteArray *unpacked)
{
    const QString path = dir.filePath(QStringLiteral("changed %1.unzlib").arg(round));
    QList<zelmor::tables::TeamChange> rows;
    zelmor::tables::TableProblems problems;
    QList<zelmor::tables::FieldChange> written;
    QString error;
    if (!zelmor::test::writeFile(path, zelmor::test::WorkingCopyBuilder().bytes()) ||
        !zelmor::tables::readChanges(everyTeamChanged(round), &rows, &problems) ||
        !zelmor::tables::writeChanges(path, rows, &written, &error))
        return false;
    *unpacked = zelmor::test::readFile(path);
    return true;
}

// The import of another game file's 325 changed teams from Apply (startImport) until reloaded,
// its teams read and its plan made beforehand (not timed), as the preview has them when Apply is
// clicked. withBase: the plan is merged from a base too, and the merge is timed with Apply, so
// that the figure holds all that a base adds after the reads; the base is the game file as the
// round finds it (an untouched copy that the user has not changed since), so that every field is
// taken and the two imports write the same.
void gameFileApplyRounds(benchmark::State &state, bool withBase)
{
    QTemporaryDir dir;
    const QString game = packedGameFile(dir);
    QByteArray sources[2];
    for (int round = 0; round < 2; ++round) {
        if (!changedTeams(dir, round, &sources[round])) {
            state.SkipWithError("cannot make the source game files");
            return;
        }
    }
    zelmor::TeamTable table;
    zelmor::WorkingCopy copy(table, kTool);
    if (!openAndLoad(copy, game)) {
        state.SkipWithError("open failed");
        return;
    }
    const QString source = dir.filePath("patch.bin");
    const QString base = dir.filePath("untouched.bin");
    QString error;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zelmor::team_import::ImportPlan plan;
        bool ok = zelmor::team_import::planGameFile(source, sources[round++ % 2], copy, table,
                                                    &plan, &error);
        const QByteArray untouched = plan.before;
        state.ResumeTiming();
        if (withBase)
            ok = ok && zelmor::team_import::mergeWithBase(&plan, base, untouched, &error) &&
                 plan.conflicts.isEmpty();
        if (!ok || plan.changes.size() < zelmor::layout::kTeamCount ||
            !zelmor::team_edits::startImport(copy, table, &plan, &error) || !waitForLoad(copy)) {
            state.SkipWithError("import failed");
            break;
        }
    }
    copy.cleanUp(&error);
}

void gameFileApplyToReloaded(benchmark::State &state)
{
    gameFileApplyRounds(state, false);
}

void mergeWithBaseApplyToReloaded(benchmark::State &state)
{
    gameFileApplyRounds(state, true);
}

// zelmor-teams applies a table of 325 changed teams to the fixture's game file, round after round
// (two tables that differ in every value, in turn), from the program's start until it has ended.
// first: every round is the game file's first change, which keeps its untouched copy (the copy
// that the round before kept is removed beforehand, not timed); otherwise the copy is kept before
// the first round and every round finds it kept. The data folder is the benchmarks' scratch one
// (the support's XDG_DATA_HOME), which the program inherits.
void batchApplyRounds(benchmark::State &state, bool first)
{
    QTemporaryDir dir;
    const QString game = packedGameFile(dir);
    const QString tables[2] = {dir.filePath("round 0.csv"), dir.filePath("round 1.csv")};
    QString warning;
    if (game.isEmpty() || !zelmor::test::writeFile(tables[0], everyTeamChanged(0)) ||
        !zelmor::test::writeFile(tables[1], everyTeamChanged(1)) ||
        !zelmor::untouched_copy::keepBeforeFirstChange(game, &warning)) {
        state.SkipWithError("cannot make the game file, its tables or its untouched copy");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            QFile::remove(zelmor::untouched_copy::keptPath(game));
            QFile::remove(zelmor::untouched_copy::recordPath(game));
            state.ResumeTiming();
        }
        const zelmor::test::ProgramRun ran =
            zelmor::test::runProgram(kBatchProgram, {"apply", game, tables[round++ % 2]});
        if (ran.exitCode != 0 || !ran.errors.isEmpty() || !zelmor::untouched_copy::isKept(game)) {
            state.SkipWithError(qPrintable("apply failed: " + QString::fromUtf8(ran.errors)));
            break;
        }
    }
    QFile::remove(zelmor::untouched_copy::keptPath(game));
    QFile::remove(zelmor::untouched_copy::recordPath(game));
}

void firstBatchApply(benchmark::State &state)
{
    batchApplyRounds(state, true);
}

void laterBatchApply(benchmark::State &state)
{
    batchApplyRounds(state, false);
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
BENCHMARK(importToReloaded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(gridApplyToReloaded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(importFromGameFileToReloaded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(gameFileApplyToReloaded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(mergeWithBaseApplyToReloaded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(firstBatchApply)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(laterBatchApply)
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
