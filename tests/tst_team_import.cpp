// The import and export of team tables without a window: the files the dialogs propose, the
// export's bytes and the files it must never write, the reading and comparing of a table against
// the working copy, the preview's texts, and the write with its one Save cycle, whose failure
// takes the changes back out. A real working copy (opened with the real tool or the stand-in)
// underlies every case that writes.

#include "game_file.h"
#include "game_file_bytes.h"
#include "import_choice.h"
#include "platform.h"
#include "programs.h"
#include "replace_targets.h"
#include "tables/team_lists.h"
#include "team_data_layout.h"
#include "team_table.h"
#include "test_files.h"
#include "untouched_copy.h"
#include "wesys_fixture.h"
#include "window/team_edits_session.h"
#include "working_copy.h"
#include "working_copy_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using zelmor::TeamTable;
using zelmor::WorkingCopy;
using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;
using zelmor::test::writeFile;
namespace layout = zelmor::layout;
namespace team_import = zelmor::team_import;
namespace tables = zelmor::tables;

namespace {

// The game's teams, with names a table must quote, a letter only Windows-1252 holds and a
// control character.
WorkingCopyBuilder gameTeams()
{
    // Returned by value, so a case can chain further name(), shortName() or slot() calls onto a
    // fresh builder and get bytes that differ from m_teams in just those fields. Team 8 has an
    // empty name.
    WorkingCopyBuilder builder;
    builder.name(1, "Quote\"s, comma").name(2, "Espa\xF1ol").name(3, "Bell\x07").name(8, "");
    return builder;
}

// Gives, for instance, "7 name: Team 7 -> Comma, FC". The team number is filled in first and the
// three texts together in one call, so a percent sign with a digit inside a name is not taken for
// a placeholder.
QString fieldOf(const tables::FieldChange &change)
{
    return QStringLiteral("%1 %2: %3 -> %4")
        .arg(change.team)
        .arg(change.field, change.before, change.after);
}

// Keeps the order of the list, so a comparison with the result checks the order of the changes
// too: for a table that is the order of its rows, with name, short name and slot in that order
// inside a team.
QStringList fieldsOf(const QList<tables::FieldChange> &changes)
{
    QStringList shown;
    for (const tables::FieldChange &change : changes)
        shown.append(fieldOf(change));
    return shown;
}

// The check boxes of the kinds of field: x checked, / partly, - unchecked.
QString statesOf(const team_import::ImportPlan &plan)
{
    // The order is fixed as name, short name, slot. "/-x" therefore means some of the names, none
    // of the short names and all of the slots.
    QString states;
    for (const QString &field : {tables::kNameColumn, tables::kShortColumn, tables::kSlotColumn}) {
        const Qt::CheckState state = team_import::fieldState(plan, field);
        states += state == Qt::Checked ? 'x' : state == Qt::PartiallyChecked ? '/' : '-';
    }
    return states;
}

// The preview's rows, "team field before -> after", a conflict's with its base, and " [x]" when
// taken.
QStringList shownRowsOf(const team_import::ImportPlan &plan)
{
    // A conflict reads like: 9 name (conflict) "Mine Nine" -> "Their Nine" (base "Team 9") [ ].
    // The quotes and the word "(conflict)" come from the row itself; only the base and the box are
    // added here.
    QStringList rows;
    for (const team_import::PreviewRow &row : team_import::previewRows(plan)) {
        rows.append(QStringLiteral("%1 %2 %3 -> %4%5%6")
                        .arg(row.team, row.field, row.before, row.after,
                             row.conflict ? " (base " + row.base + ")" : QString(),
                             row.taken ? " [x]" : " [ ]"));
    }
    return rows;
}

// What the plan's rows write (tables::writeChanges, as startImport writes them) into a copy of
// the working copy bytes it was planned on, at path: the fields that then differ, with their
// new values.
QStringList writtenBy(const team_import::ImportPlan &plan, const QString &path)
{
    // The plan is carried out on a scratch file, so the working copy stays as it is and a case can
    // call this again with the same path: the file is first set back to plan.before. A failure
    // comes back as a one-item list, which makes the caller's comparison fail and print the
    // reason.
    QStringList fields;
    QList<tables::FieldChange> written;
    QString error;
    if (!writeFile(path, plan.before) || !tables::writeChanges(path, plan.rows, &written, &error))
        return {"cannot write: " + error};
    // The result is judged by the bytes read back from the file, not by the list that
    // writeChanges() fills in.
    const QByteArray after = readFile(path);
    // Goes over the whole range of teams, not only those the plan names, so a value that lands in
    // a neighbour's field shows up as an extra entry. It also makes the result run by team number:
    // a table with rows 7, 5, 12 gives team 5 first.
    for (int team = 0; team < layout::kTeamCount; ++team) {
        const QString values[][3] = {
            {"name", layout::readName(plan.before, team), layout::readName(after, team)},
            {"short", layout::readShortName(plan.before, team), layout::readShortName(after, team)},
            {"slot", QString::number(layout::readSlot(plan.before, team)),
             QString::number(layout::readSlot(after, team))}};
        // value[1] is the field before and value[2] after. A row that writes the value already
        // there adds nothing, so the list holds real differences only.
        for (const auto &value : values) {
            if (value[1] != value[2])
                fields.append(
                    QStringLiteral("%1 %2: %3").arg(QString::number(team), value[0], value[2]));
        }
    }
    return fields;
}

} // namespace

// Lets QFETCH take a TargetForm out of the test table in exportFollowsTheReplacementPolicy(). It
// has to stand at global scope and ahead of that use.
Q_DECLARE_METATYPE(zelmor::test::TargetForm)

class TestTeamImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, then init() and cleanup() around each test function and
    // again around each of its data rows. Every row therefore starts with its own scratch folder,
    // game file and cleared team table.
    void initTestCase();
    void init();
    void cleanup();
    void dialogRequests();
    void exportWritesTheLoadedTeams();
    // A slot whose name ends in _data is not a test: it fills the table of rows with which the
    // slot of the same name, without the ending, is then run.
    void exportNeverWritesTheEditorsFiles_data();
    void exportNeverWritesTheEditorsFiles();
    void exportFollowsTheReplacementPolicy_data();
    void exportFollowsTheReplacementPolicy();
    void exportToAFullDisk();
    void refusedTablesWriteNothing_data();
    void refusedTablesWriteNothing();
    void comparesWithTheWorkingCopyAsItIs();
    void previewShowsEveryChangeVisibly();
    void choosingFieldsLimitsTheImport_data();
    void choosingFieldsLimitsTheImport();
    void gameFileSourceChangesWhereItsTeamsDiffer();
    void gameFileSourceMustHoldTeams_data();
    void gameFileSourceMustHoldTeams();
    void rowsCheckedAreTheRowsWritten_data();
    void rowsCheckedAreTheRowsWritten();
    void mergeWithABase_data();
    void mergeWithABase();
    void tableMergedWithABase_data();
    void tableMergedWithABase();
    void baseMustBeAnUntouchedCopy_data();
    void baseMustBeAnUntouchedCopy();
    void importRunsOneSaveCycle();
    void importRefusedWhenTheWorkingCopyChanged();
    void toolThatCannotStartTakesTheChangesBack();
    void failedCycleIsTakenBackOnlyOverItsOwnBytes();

private:
    // The user's data folder while the tests run (the untouched copies go there).
    std::unique_ptr<QTemporaryDir> m_home;
    // Opens the game file with tool (empty: the real tool) and waits for the load.
    void openGame(const QString &tool = QString());
    // The user's own edits in the working copy since the untouched copy: names of teams 4, 6 and
    // 9, the slot of team 20.
    void writeYourEdits();
    // Writes csv to one fixed path in the scratch folder and returns that path. A second call in
    // the same case replaces the first table.
    QString writeTable(const QByteArray &csv);
    // Writes csv as a table and plans its import against the open working copy, so openGame() must
    // have run before.
    team_import::ImportPlan readPlan(const QByteArray &csv);
    // What the window's Import does with a table: readSource(), then planTable().
    bool planTableFile(const QString &path, team_import::ImportPlan *plan, QString *error);
    // Runs the event loop until the working copy's cycle has ended, well or badly. A case that
    // starts a cycle needs this before it looks at the game file.
    void waitUntilIdle();

    // The scratch folder of the current row. init() replaces it, which deletes the folder of the
    // row before.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The packed game file that openGame() opens; init() writes it anew for each row.
    QString m_game;
    // The unpacked bytes m_game starts with. Cases that must leave the game file alone unpack it
    // at the end and compare it with these.
    QByteArray m_teams;
    // Filled by m_copy when a load ends. It is declared ahead of m_copy because members are
    // destroyed in reverse order, and the working copy that uses the table has to go first.
    TeamTable m_table;
    // Null until openGame(), and again after cleanup(). Some cases never open a game file.
    std::unique_ptr<WorkingCopy> m_copy;
};

void TestTeamImport::initTestCase()
{
    // Every untouched copy that a Save keeps goes to a scratch home, never the user's data folder.
    m_home = zelmor::test::makeScratchDir("TestTeamImport home XXXXXX");
    // A failure in initTestCase() keeps Qt Test from running any of the test functions, so no case
    // can run with the user's own data folder.
    QVERIFY(m_home->isValid());
    zelmor::test::useScratchDataFolder(m_home->path());
    // Where the copies go: under Qt's test folder (".qttest" in the home on Linux, "qttest" in
    // the profile's local data on Windows).
    const QString folder = zelmor::untouched_copy::folder();
    // Looks at the folder really in force after the redirection, rather than relying on the call
    // above having worked.
    QVERIFY2(folder.contains("/.qttest/") || folder.contains("/qttest/"), qPrintable(folder));
}

// Builds the state each case starts from: a packed game file in a folder of its own, not yet
// opened. Both folder names hold spaces, so the cases also pass such paths on to the tool and into
// the messages.
void TestTeamImport::init()
{
    m_dir = zelmor::test::makeScratchDir("team import XXXXXX");
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("game folder")));
    m_game = m_dir->filePath("game folder/unnamed_1165.bin");
    m_teams = gameTeams().bytes();
    QVERIFY(writeFile(m_game, wesys_fixture::container(m_teams)));
    // The test object lives through the whole run, so the table still holds what the last case
    // loaded.
    m_table.clear();
}

// Runs after failed and skipped cases too, so it cannot assume that openGame() was reached or that
// it succeeded.
void TestTeamImport::cleanup()
{
    if (m_copy) {
        // The outcome of tidying up is no part of what the case checks, so its error is dropped.
        QString ignored;
        m_copy->cleanUp(&ignored);
    }
    // Done here, while the scratch folder still exists; the next init() deletes that folder.
    m_copy.reset();
}

// Opens m_game and returns once its teams are in m_table. A failing QVERIFY in here returns from
// this helper only: the calling case goes on, though Qt Test already counts it as failed.
void TestTeamImport::openGame(const QString &tool)
{
    m_copy = std::make_unique<WorkingCopy>(m_table,
                                           tool.isEmpty() ? zelmor::test::realToolPath() : tool);
    // The spy must exist before open() is called, or a signal sent during the call would be
    // missed.
    QSignalSpy loaded(m_copy.get(), &WorkingCopy::loaded);
    QString error;
    // The function passed in stands where the window would show its file dialog: it answers with
    // m_game straight away.
    QVERIFY2(m_copy->open([this](const zelmor::OpenDialogRequest &) { return m_game; }, &error),
             qPrintable(error));
    // wait() counts only signals that arrive while it runs, so this relies on the load finishing
    // in the event loop after open() has returned. The limit is 20 seconds.
    QVERIFY(loaded.wait(20000));
    QVERIFY(m_copy->hasLoadedFile());
}

// The teams are chosen to meet the sources of the merge cases. Team 4's name and team 20's slot
// are changed here alone, team 6's name is changed to the same value on both sides, and team 9's
// name is changed to different values, which makes the conflict.
void TestTeamImport::writeYourEdits()
{
    QString error;
    const QString workingCopy = m_copy->workingCopyPath();
    // writeTeamNames() sets the name and the short name together, so the current short name is
    // read and handed back to keep the edit to the name alone.
    QVERIFY(layout::writeTeamNames(workingCopy, 4, "Mine Four",
                                   layout::readShortName(readFile(workingCopy), 4), &error));
    QVERIFY(layout::writeTeamNames(workingCopy, 6, "Both Six",
                                   layout::readShortName(readFile(workingCopy), 6), &error));
    QVERIFY(layout::writeTeamNames(workingCopy, 9, "Mine Nine",
                                   layout::readShortName(readFile(workingCopy), 9), &error));
    QVERIFY(layout::writeSlot(workingCopy, 20, 50, &error));
}

QString TestTeamImport::writeTable(const QByteArray &csv)
{
    const QString path = m_dir->filePath("my table.csv");
    // QVERIFY returns without a value and so cannot be used in a function that returns one.
    // Without its table a case means nothing, hence the stop of the whole run.
    if (!writeFile(path, csv))
        qFatal("cannot write the table");
    return path;
}

bool TestTeamImport::planTableFile(const QString &path, team_import::ImportPlan *plan,
                                   QString *error)
{
    zelmor::team_source::Source source;
    // planTable() runs only when the source could be read, so error holds the words of the first
    // step that refused.
    return team_import::readSource(path, *m_copy, &source, error) &&
           team_import::planTable(source, *m_copy, m_table, plan, error);
}

team_import::ImportPlan TestTeamImport::readPlan(const QByteArray &csv)
{
    team_import::ImportPlan plan;
    QString error;
    // A refusal is only printed here, for this function returns a value and cannot use QVERIFY.
    // The caller's checks on the plan are what fail; cases that expect a refusal call
    // planTableFile() themselves.
    if (!planTableFile(writeTable(csv), &plan, &error))
        qWarning("planTableFile: %s", qPrintable(error));
    return plan;
}

void TestTeamImport::waitUntilIdle()
{
    // The macro handles events between its tries, without which the tool's end would never be
    // noticed and the working copy would stay busy.
    QTRY_VERIFY_WITH_TIMEOUT(!m_copy->isBusy(), 20000);
}

// Needs no open working copy: the requests are worked out from the paths alone.
void TestTeamImport::dialogRequests()
{
    using Kind = zelmor::TeamFileRequest::Kind;
    const QString folder = m_dir->filePath("game folder");
    const zelmor::TeamFileRequest exporting = zelmor::exportRequest(m_game);
    QCOMPARE(exporting.kind, Kind::Export);
    QCOMPARE(exporting.title, QStringLiteral("Export Teams"));
    QCOMPARE(exporting.filters, QStringList{"Team tables (*.csv)"});
    QCOMPARE(exporting.initialPath, folder + "/teams.csv");

    // With no source used before, the import proposes the same teams.csv beside the game file as
    // the export does.
    const zelmor::TeamFileRequest first = zelmor::importRequest(m_game, QString());
    QCOMPARE(first.kind, Kind::Import);
    QCOMPARE(first.title, QStringLiteral("Import Teams"));
    QCOMPARE(first.filters,
             (QStringList{"Team tables (*.csv)", "Game files (*.bin)", "All files (*)"}));
    QCOMPARE(first.selectedFilter, QStringLiteral("Team tables (*.csv)"));
    QCOMPARE(first.initialPath, folder + "/teams.csv");
    // The source used last is proposed again, under the filter that shows it; the export keeps
    // proposing teams.csv.
    const struct
    {
        const char *name;
        const char *filter;
    } lastSources[] = {{"clubs.csv", "Team tables (*.csv)"},
                       {"CLUBS.CSV", "Team tables (*.csv)"},
                       {"unnamed_1165.BIN", "Game files (*.bin)"},
                       {"teams.txt", "All files (*)"}};
    // The filter follows the ending of the name, whatever its case: "CLUBS.CSV" gets the table
    // filter and "unnamed_1165.BIN" the game file filter. An ending that neither shows, such as
    // ".txt", falls back to "All files (*)".
    for (const auto &source : lastSources) {
        // The folder "elsewhere" is never made, so the proposal cannot depend on the last source
        // still being there.
        const QString last = m_dir->filePath(QStringLiteral("elsewhere/") + source.name);
        const zelmor::TeamFileRequest again = zelmor::importRequest(m_game, last);
        QCOMPARE(again.initialPath, last);
        QCOMPARE(again.selectedFilter, QString::fromLatin1(source.filter));
    }
}

void TestTeamImport::exportWritesTheLoadedTeams()
{
    openGame();
    // A RELINK not yet saved is in the working copy only; the export is what the game file holds.
    QString error;
    // Team 4's new slot must not turn up in the export. The expected bytes below come from
    // m_teams, which does not have it, so an export that read the working copy would fail the
    // comparison.
    QVERIFY2(layout::writeSlot(m_copy->workingCopyPath(), 4, 250, &error), qPrintable(error));
    const QByteArray expected = tables::formatCsv(layout::readTeams(m_teams));

    const QString fresh = m_dir->filePath("new folder/teams.csv");
    QVERIFY(QDir().mkpath(m_dir->filePath("new folder")));
    QVERIFY2(zelmor::team_edits::exportTeams(m_table, m_game, fresh, &error), qPrintable(error));
    QCOMPARE(readFile(fresh), expected);

    const QString existing = m_dir->filePath("old.csv");
    // The old file is far longer than the exported table, so a write over it that did not cut it
    // short would leave a tail of x and fail the comparison.
    QVERIFY(writeFile(existing, QByteArray(200000, 'x')));
    QVERIFY2(zelmor::team_edits::exportTeams(m_table, m_game, existing, &error), qPrintable(error));
    QCOMPARE(readFile(existing), expected);
    // Nothing beside it: no temporary file left behind.
    QCOMPARE(QDir(m_dir->path()).entryList({"old.csv*"}, QDir::Files | QDir::Hidden),
             QStringList{"old.csv"});

    // The export does not make a folder that is missing: it refuses, and names the whole path in
    // the form the platform writes it.
    const QString missingFolder = m_dir->filePath("no such folder/teams.csv");
    QVERIFY(!zelmor::team_edits::exportTeams(m_table, m_game, missingFolder, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(missingFolder)) &&
                 error.contains("Nothing was written"),
             qPrintable(error));

    // A table without teams would give a file without teams. The refusal comes before the target
    // is touched: the good export from above is still there.
    TeamTable empty;
    QVERIFY(!zelmor::team_edits::exportTeams(empty, m_game, fresh, &error));
    QVERIFY2(error.contains("No game file is loaded"), qPrintable(error));
    QCOMPARE(readFile(fresh), expected);
}

// Each row names a file the editor itself works with, some of which need not exist at the time.
// The last rows reach them by other spellings, which a plain comparison of path texts would let
// through.
void TestTeamImport::exportNeverWritesTheEditorsFiles_data()
{
    QTest::addColumn<QString>("target"); // relative to the game's folder
    QTest::addColumn<bool>("viaLink");
    QTest::newRow("game file") << "unnamed_1165.bin" << false;
    QTest::newRow("working copy") << "unnamed_1165.bin.unzlib" << false;
    QTest::newRow("packed result") << "unnamed_1165.bin.unzlib.zlib" << false;
    QTest::newRow("lock") << "unnamed_1165.bin.lock" << false;
    QTest::newRow("zelmor-teams' lock") << "unnamed_1165.bin.zelmor-teams.lock" << false;
    QTest::newRow("game file through a link") << "link.csv" << true;
    QTest::newRow("game file named with ..") << "../game folder/unnamed_1165.bin" << false;
    // Where the file system tells capitals apart this is a different file from the packed result,
    // and the row expects the refusal there as well.
    QTest::newRow("packed result in capitals") << "UNNAMED_1165.BIN.UNZLIB.ZLIB" << false;
}

void TestTeamImport::exportNeverWritesTheEditorsFiles()
{
    QFETCH(QString, target);
    QFETCH(bool, viaLink);
    // Comes before openGame(), so a skipped row does not start the tool for nothing.
    if (viaLink)
        ZELMOR_SKIP_ON_WINDOWS("a symbolic link needs rights that a Windows user rarely has");
    openGame();
    const QString folder = m_dir->filePath("game folder");
    const QString path = folder + "/" + target;
    // Made before the folder's state is taken, so the link itself belongs to the files that must
    // stay as they are.
    if (viaLink)
        QVERIFY(QFile::link(m_game, path));
    // Lists each file, hidden ones included, with the first 64 hex digits of its content, which is
    // 32 bytes. That shows a file added, removed or overwritten from its start; the game file is
    // also compared whole, through game.
    const auto folderState = [&] {
        QStringList state;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            state.append(name + ":" + readFile(folder + "/" + name).toHex().left(64));
        return state;
    };
    const QStringList before = folderState();
    const QByteArray game = readFile(m_game);

    QString error;
    // The refusal has to name the path as the user gave it, for instance the link and not the game
    // file behind it.
    QVERIFY(!zelmor::team_edits::exportTeams(m_table, m_game, path, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)) &&
                 error.contains("Nothing was written"),
             qPrintable(error));
    QCOMPARE(readFile(m_game), game);
    QCOMPARE(folderState(), before);
}

void TestTeamImport::exportFollowsTheReplacementPolicy_data()
{
    // The table of tst_game_file's replacedFilesFollowOnePolicy: an exported table is replaced
    // as the game file is.
    zelmor::test::addReplaceTargetRows();
}

// Each row makes a target in one form, exports onto it, and checks three things: the bytes, that
// the target kept its form, and that no file was added in either folder.
void TestTeamImport::exportFollowsTheReplacementPolicy()
{
    QFETCH(zelmor::test::TargetForm, form);
    QFETCH(bool, replaced);
    QFETCH(QString, words);
    QString why;
    // Not every form can be made on every system or by every user; such a row is skipped with the
    // reason.
    if (!zelmor::test::canMakeTarget(form, &why))
        QSKIP(qPrintable(why));
    openGame();
    const QString folder = m_dir->filePath("tables");
    const QString elsewhere = m_dir->filePath("elsewhere");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/teams.csv";
    const QByteArray old("index,name\n1,Old\n");
    // real is the file that holds the bytes, which need not be path itself: for a link it is the
    // link's target. An empty answer means that the form could not be set up.
    const QString real = zelmor::test::makeTarget(form, path, elsewhere, old);
    QVERIFY(!real.isEmpty());
    const QStringList here = zelmor::test::filesIn(folder);
    const QStringList there = zelmor::test::filesIn(elsewhere);

    QString error;
    const bool ok = zelmor::team_edits::exportTeams(m_table, m_game, path, &error);
    // The bytes are read at once and the file then made writable ahead of the checks. A failing
    // check returns on the spot, and would otherwise leave a write-protected file in the scratch
    // folder.
    const QByteArray after = readFile(real);
    zelmor::test::makeWritable(real);
    // The row says which way it goes: the new table in full, or the old bytes and a message that
    // gives the reason in words and tells the user what to do.
    if (replaced) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(after, tables::formatCsv(layout::readTeams(m_teams)));
    } else {
        QVERIFY(!ok);
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)) && error.contains(words) &&
                     error.contains("Nothing was written; make it writable"),
                 qPrintable(error));
        QCOMPARE(after, old);
    }
    // A replacement that swapped the path for a new plain file would have the right bytes and
    // still fail here, for instance by putting a file where a link was.
    QVERIFY(zelmor::test::keepsForm(form, path, real));
    // No temporary file, beside the link or beside its target.
    QCOMPARE(zelmor::test::filesIn(folder), here);
    QCOMPARE(zelmor::test::filesIn(elsewhere), there);
}

// Fills a small disk of its own almost to the brim, so the export starts to write and runs out of
// room. Where such a disk cannot be mounted the case is skipped.
void TestTeamImport::exportToAFullDisk()
{
    zelmor::test::FullDisk disk(m_dir->filePath("small disk"));
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    openGame();
    QVERIFY(disk.put("teams.csv", "index,name\n1,Old\n"));
    // Room for a part of the table only.
    QVERIFY(disk.fill(4096));
    const QString path = disk.folder() + "/teams.csv";
    QString error;
    QVERIFY(!zelmor::team_edits::exportTeams(m_table, m_game, path, &error));
    QVERIFY2(error.contains(QStringLiteral("%1 could not be written: the disk that holds the "
                                           "folder %2 is full")
                                .arg(QDir::toNativeSeparators(path),
                                     QDir::toNativeSeparators(disk.folder()))) &&
                 error.contains("free some space there"),
             qPrintable(error));
    // The write failed part of the way through and the old table is still whole, so the new bytes
    // must not go straight over the old ones.
    QCOMPARE(readFile(path), QByteArray("index,name\n1,Old\n"));
    // ".filler" is the file that takes up the room. Nothing else may remain, since a half-written
    // temporary file would go on using a disk that is already full.
    QCOMPARE(zelmor::test::filesIn(disk.folder()), QStringList({".filler", "teams.csv"}));
}

void TestTeamImport::refusedTablesWriteNothing_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("setup");        // "", "missing table", "huge table", "busy"
    QTest::addColumn<QStringList>("expected"); // parts of the message, "TABLE" for its path

    // One good row and three bad ones: the message must list all three problems, not stop at the
    // first. Team 3's row is fine and still not imported, as a table is taken whole or not at all.
    QTest::newRow("bad rows") << QByteArray(
                                     "index,name,short,slot\n3,Fine,,\n400,,,\n5,,ABCD,\n6,,,300\n")
                              << ""
                              << QStringList{"TABLE has 3 problems; nothing was written to",
                                             "\nline 3: \"400\" is not a team",
                                             "\nline 4 (team 5, Team 5): the short name \"ABCD\"",
                                             "\nline 5 (team 6): \"300\" is not a slot"};
    // Checked against the working copy, with the table's form problems, as zelmor-teams does.
    QTest::newRow("new values the game file cannot take")
        << QByteArray("index,name,short\n3,Fine,\n5,,ABCD\n6,\"Alt\nEnter\",\n") << ""
        << QStringList{"TABLE has 2 problems; nothing was written to",
                       "\nline 3 (team 5, Team 5): the short name \"ABCD\" is too long: at most "
                       "3 characters fit\n",
                       "\nline 4 (team 6, Team 6): the name \"Alt\\x0AEnter\" holds the control "
                       "character \\x0A at character 4"};
    QTest::newRow("broken quote") << QByteArray("index,name\n3,\"Open\n") << ""
                                  << QStringList{"TABLE has 1 problem;", "\nline 2: a quoted cell"};
    QTest::newRow("no index column") << QByteArray("name,slot\nX,3\n") << ""
                                     << QStringList{"\nline 1: there is no \"index\" column"};
    QTest::newRow("table missing")
        << QByteArray() << "missing table" << QStringList{"TABLE cannot be read"};
    // The file is made 17 MB long, just over the limit that the message names.
    QTest::newRow("far too large")
        << QByteArray() << "huge table"
        << QStringList{"TABLE holds more than 16 MB", "not a table of teams"};
    QTest::newRow("tool at work") << QByteArray("index,name\n3,Busy\n") << "busy"
                                  << QStringList{"still at work", "then import again"};
}

void TestTeamImport::refusedTablesWriteNothing()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, setup);
    QFETCH(QStringList, expected);
    // Only the "busy" row needs a tool whose steps can be set; the other rows open the game file
    // with the real one.
    const QString standIn = m_dir->filePath("tools/zlib2.dll");
    openGame(setup == "busy" ? zelmor::test::writeStandInTool(standIn) : QString());
    QString table = writeTable(csv);
    if (setup == "missing table") {
        QVERIFY(QFile::remove(table));
    } else if (setup == "huge table") {
        // The size is set without writing any data, since the refusal is about the length and not
        // the content.
        QFile file(table);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(17 * 1024 * 1024));
    } else if (setup == "busy") {
        // Set after openGame(), so the load has gone through normally. Packing then sleeps for 800
        // ms before the real work, which keeps the copy-back going while the table is planned
        // below.
        QVERIFY(zelmor::test::setStandInSteps(standIn, zelmor::test::ToolStep::Pack,
                                              {"sleep 800", "real"}));
        QString error;
        QVERIFY2(m_copy->startCopyBack(&error), qPrintable(error));
    }
    // Taken after the setup, so the comparison at the end covers the refused import alone.
    const QByteArray workingCopy = readFile(m_copy->workingCopyPath());

    team_import::ImportPlan plan;
    QString error;
    QVERIFY(!planTableFile(table, &plan, &error));
    // part is a copy on purpose, as the placeholder is replaced in it. The path is put in here
    // because the scratch folder is not known when the rows are made.
    for (QString part : expected) {
        part.replace("TABLE", QDir::toNativeSeparators(table));
        QVERIFY2(error.contains(part), qPrintable(part + "\n--- in ---\n" + error));
    }
    // Only the summary of a table's problems holds these words; the other refusals are about a
    // file that could not be read or a tool still running, and do not have to name the game file.
    if (expected.first().contains("nothing was written to")) {
        QVERIFY2(error.contains(QDir::toNativeSeparators(m_game)), qPrintable(error));
        // The table is named once, by the summary; its lines are told by their numbers.
        QCOMPARE(error.count(QDir::toNativeSeparators(table)), 1);
    }
    QCOMPARE(readFile(m_copy->workingCopyPath()), workingCopy);
    waitUntilIdle();
    // In the "busy" row the copy-back has run to its end by now, but it packed a working copy
    // without edits, so the game file holds the same teams there too.
    QCOMPARE(zelmor::test::unpackGameFile(m_game), m_teams);
}

// Three states meet here: the teams as loaded, the working copy with later edits, and the table.
// The changes run from the working copy to the table; the unsaved ones run from the loaded teams
// to the working copy.
void TestTeamImport::comparesWithTheWorkingCopyAsItIs()
{
    openGame();
    // Edits made in the editor and not yet saved: a RELINK of team 5, and team 6's name left
    // by a Save whose copy-back failed.
    QString error;
    const QString workingCopy = m_copy->workingCopyPath();
    QVERIFY(layout::writeSlot(workingCopy, 5, 77, &error));
    QVERIFY(layout::writeSlot(workingCopy, 9, 99, &error));
    QVERIFY(layout::writeTeamNames(workingCopy, 6, "Left over",
                                   layout::readShortName(readFile(workingCopy), 6), &error));
    const QByteArray held = readFile(workingCopy);

    // Team 5's row asks for the slot 77 that the working copy holds already. It is thus no change
    // of the import, yet it stays an unsaved edit, as the loaded teams still have 15.
    const team_import::ImportPlan plan = readPlan("index,name,short,slot\n"
                                                  "7,\"Comma, FC\",CFC,\n"
                                                  "5,,,77\n"
                                                  "6,Other,,\n"
                                                  "9,,,12\n"
                                                  "10,Team 10,010,30\n");
    // The plan keeps the bytes it was made on. startImport() later compares them with the working
    // copy and refuses when they differ.
    QCOMPARE(plan.before, held);
    QCOMPARE(plan.gameFile, m_game);
    // Against the working copy: team 5's slot is 77 there already, team 10 holds every value,
    // and team 6's old name is the one the working copy holds.
    QCOMPARE(fieldsOf(plan.changes),
             (QStringList{"7 name: Team 7 -> Comma, FC", "7 short: 007 -> CFC",
                          "6 name: Left over -> Other", "9 slot: 99 -> 12"}));
    // What the Save cycle carries along: the RELINK of team 5; team 6's name and team 9's slot
    // are the table's to set.
    QCOMPARE(fieldsOf(plan.unsaved), QStringList{"5 slot: 15 -> 77"});
    // Planning only reads: the working copy is the same byte for byte.
    QCOMPARE(readFile(workingCopy), held);

    // The list of a game file changes nothing in it.
    QCOMPARE(readPlan(tables::formatCsv(layout::readTeams(held))).changes.size(), 0);
}

// The plan is filled in by hand, so the texts can be checked with values that would be hard to get
// through a table, and without a working copy.
void TestTeamImport::previewShowsEveryChangeVisibly()
{
    team_import::ImportPlan plan;
    plan.sourceFile = m_dir->filePath("clubs.csv");
    plan.gameFile = m_game;
    plan.changes = {{3, "Bell\x07", tables::kNameColumn, "Bell\x07", "Esc\x1B[2J"},
                    {3, "Bell\x07", tables::kShortColumn, "AB", "AB "},
                    {4, "Team 4", tables::kSlotColumn, "12", "200"}};
    const QList<team_import::PreviewRow> rows = team_import::previewRows(plan.changes);
    QCOMPARE(rows.size(), 3);
    // Joined with bars so the edges of each cell show, a trailing space included.
    const auto rowText = [&](int i) {
        const team_import::PreviewRow &row = rows.at(i);
        return QStringList{row.team, row.teamName, row.field, row.before, row.after}.join('|');
    };
    // Control characters are spelled out in the team's name as well as in the values. Written raw,
    // the sequence that starts with \x1B could act on a terminal instead of being seen.
    QCOMPARE(rowText(0), QStringLiteral("3|Bell\\x07|name|\"Bell\\x07\"|\"Esc\\x1B[2J\""));
    // In quotes, a space that is added shows.
    QCOMPARE(rowText(1), QStringLiteral("3|Bell\\x07|short name|\"AB\"|\"AB \""));
    QCOMPARE(rowText(2), QStringLiteral("4|Team 4|slot|12|200"));

    // Teams are counted once each: three changes in teams 3 and 4 are "2 teams".
    const QString summary = team_import::previewSummary(plan);
    QVERIFY2(summary.contains("clubs.csv changes 2 teams (1 name, 1 short name, 1 slot): 3 "
                              "changes in all") &&
                 summary.contains(QDir::toNativeSeparators(m_game)),
             qPrintable(summary));
    // Without unsaved edits there is nothing to tell, and the note is an empty text rather than a
    // sentence about zero changes.
    QVERIFY(team_import::unsavedNote(plan).isEmpty());
    plan.unsaved = {{5, "Team 5", tables::kSlotColumn, "15", "77"}};
    const QString note = team_import::unsavedNote(plan);
    QVERIFY2(note.startsWith("1 change made here and not yet saved") &&
                 note.contains("team 5 slot: 15 → 77"),
             qPrintable(note));
}

void TestTeamImport::choosingFieldsLimitsTheImport_data()
{
    QTest::addColumn<bool>("names");
    QTest::addColumn<bool>("shortNames");
    QTest::addColumn<bool>("slotNumbers");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("unsaved");
    QTest::addColumn<QString>("summary"); // a part of it
    // In the order of the table's rows, 7 before 5. Team 5 starts from 77 and not from 15, since
    // the case edits the working copy before it reads the table.
    const QStringList all{"7 name: Team 7 -> Seven", "7 short: 007 -> SVN", "5 slot: 77 -> 20"};
    // The RELINK of team 5 (15 -> 77) goes with the import, unless the table's slot replaces it.
    const QStringList relink{"5 slot: 15 -> 77"};
    // The newline straight after "in all." proves that no sentence about kinds left out follows.
    QTest::newRow("every kind") << true << true << true << all << QStringList()
                                << "3 changes in all.\n";
    QTest::newRow("names") << true << false << false << QStringList{all.at(0)} << relink
                           << "1 change in all. Its short names and slots are left as they are.";
    QTest::newRow("short names and slots") << false << true << true << all.mid(1) << QStringList()
                                           << "2 changes in all. Its names are left as they are.";
    QTest::newRow("slots") << false << false << true << QStringList{all.at(2)} << QStringList()
                           << "Its names and short names are left as they are.";
    QTest::newRow("none") << false << false << false << QStringList() << relink
                          << "changes no field of the kinds chosen";
}

// Narrows a plan to some kinds of field and checks that its changes, unsaved edits, rows and
// summary all follow, while the parts that later choices start from stay as they were.
void TestTeamImport::choosingFieldsLimitsTheImport()
{
    QFETCH(bool, names);
    QFETCH(bool, shortNames);
    QFETCH(bool, slotNumbers);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, unsaved);
    QFETCH(QString, summary);
    openGame();
    QString error;
    QVERIFY(layout::writeSlot(m_copy->workingCopyPath(), 5, 77, &error));
    // Team 9's values are the working copy's already: no change, nothing to choose.
    team_import::ImportPlan plan =
        readPlan("index,name,short,slot\n7,Seven,SVN,\n5,,,20\n9,Team 9,009,\n");
    QCOMPARE(plan.offered, (tables::FieldChoice{true, true, true}));
    // A new plan takes everything it offers, so the user unchecks what is not wanted.
    QCOMPARE(plan.choice, plan.offered);
    // Team 9's row counts here although it changes nothing: sourceRows holds what the source says,
    // not what would change.
    QCOMPARE(plan.sourceRows.size(), 3);
    const QByteArray before = plan.before;

    const tables::FieldChoice choice{names, shortNames, slotNumbers};
    QVERIFY2(zelmor::test::chooseKinds(&plan, choice, &error), qPrintable(error));
    QCOMPARE(fieldsOf(plan.changes), changes);
    QCOMPARE(fieldsOf(plan.unsaved), unsaved);
    QCOMPARE(plan.choice, choice);
    // What is offered, the source's rows and the bytes compared with stay.
    QCOMPARE(plan.offered, (tables::FieldChoice{true, true, true}));
    QCOMPARE(plan.sourceRows.size(), 3);
    QCOMPARE(plan.before, before);
    // The rows written are the source's, limited to the kinds chosen.
    QCOMPARE(plan.rows.size(), plan.sourceRows.size());
    // A field that is set would be written, whatever the preview shows, so each kind left out must
    // be unset in every row.
    for (const tables::TeamChange &row : plan.rows) {
        QVERIFY(names || !row.name);
        QVERIFY(shortNames || !row.shortName);
        QVERIFY(slotNumbers || !row.slot);
    }
    const QString said = team_import::previewSummary(plan);
    QVERIFY2(said.contains(summary), qPrintable(said));

    // Chosen again, every kind gives all back.
    QVERIFY2(zelmor::test::chooseKinds(&plan, {}, &error), qPrintable(error));
    // Narrowing loses nothing, because each choice is worked out from the source's rows again and
    // not from the changes that remained.
    QCOMPARE(plan.changes.size(), 3);
}

void TestTeamImport::gameFileSourceChangesWhereItsTeamsDiffer()
{
    openGame();
    // planGameFile() gets the unpacked bytes as an argument and uses this path to name the source;
    // the file itself is written only near the end of the case.
    const QString source = m_dir->filePath("other folder/unnamed_1165.bin");
    QString error;
    team_import::ImportPlan plan;
    // \xF3 is the letter ó in Windows-1252, the encoding of the names in the game's data; the
    // change below shows it as a character.
    const QByteArray changed =
        gameTeams().name(4, "C\xF3rdoba").shortName(4, "COR").slot(200, 3).bytes();
    QVERIFY2(team_import::planGameFile(source, changed, *m_copy, m_table, &plan, &error),
             qPrintable(error));
    QCOMPARE(plan.sourceKind, zelmor::team_import::ImportKind::GameFile);
    // Unlike a table, which may name a few teams, a game file gives a row for each of them, so
    // only the comparison tells what would change.
    QCOMPARE(plan.sourceRows.size(), layout::kTeamCount);
    QCOMPARE(fieldsOf(plan.changes), (QStringList{"4 name: Team 4 -> Córdoba",
                                                  "4 short: 004 -> COR", "200 slot: 88 -> 3"}));
    QCOMPARE(plan.offered, (tables::FieldChoice{true, true, true}));
    // Named by its whole path: it is mostly named as the open game file is.
    const QString summary = team_import::previewSummary(plan);
    QVERIFY2(summary.startsWith("The game file " + QDir::toNativeSeparators(source) +
                                " changes 2 teams"),
             qPrintable(summary));

    // Only names differ: the other kinds are not offered, and not taken.
    QVERIFY2(team_import::planGameFile(source, gameTeams().name(4, "C\xF3rdoba").bytes(), *m_copy,
                                       m_table, &plan, &error),
             qPrintable(error));
    // A kind is offered only where the source differs in it, so the user gets no check box that
    // would do nothing.
    QCOMPARE(plan.offered, (tables::FieldChoice{true, false, false}));
    QCOMPARE(plan.choice, plan.offered);

    // Values that no one may type, which game files hold, are offered as they stand: the
    // preview, where the user may leave names out, is where they are seen.
    const QByteArray odd = gameTeams()
                               .name(6, "Tab\tbed")
                               .name(7, QByteArray(66, 'L'))
                               .shortName(9, "\x1B"
                                             "AB")
                               .bytes();
    QVERIFY2(team_import::planGameFile(source, odd, *m_copy, m_table, &plan, &error),
             qPrintable(error));
    // "\x1B" is kept apart from "AB" because a hexadecimal escape takes in as many hex digits as
    // follow, and A and B are such digits.
    QCOMPARE(fieldsOf(plan.changes),
             (QStringList{"6 name: Team 6 -> Tab\tbed", "7 name: Team 7 -> " + QString(66, 'L'),
                          "9 short: 009 -> \x1B"
                          "AB"}));

    // A game file's source is told from a table by its content, whatever its name.
    QVERIFY(QDir().mkpath(QFileInfo(source).path()));
    QVERIFY(writeFile(source, wesys_fixture::container(m_teams)));
    zelmor::team_source::Source read;
    QVERIFY2(team_import::readSource(source, *m_copy, &read, &error), qPrintable(error));
    QCOMPARE(read.kind, zelmor::team_source::Kind::GameFile);
}

// A game file has no header that names its teams, so two things decide: the unpacked size must
// equal that of the open game file, and more than half of the 325 names must read as names.
void TestTeamImport::gameFileSourceMustHoldTeams_data()
{
    // The source's unpacked data; whether its teams are taken; what the refusal says.
    QTest::addColumn<QByteArray>("unpacked");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("says");
    const qsizetype size = WorkingCopyBuilder::kDefaultSize;
    const QString sizes = " bytes, and ";
    QTest::newRow("the game's teams, changed")
        << gameTeams().name(4, "New").bytes() << true << QString();
    QTest::newRow("longer, of other records")
        << WorkingCopyBuilder(70000).bytes() << false << "it unpacks to 70000" + sizes;
    // One byte short is enough for a refusal: the size has to match exactly.
    QTest::newRow("shorter") << WorkingCopyBuilder(size - 1).bytes() << false
                             << "it unpacks to " + QString::number(size - 1) + sizes;
    // Read as teams, they would empty every name.
    QTest::newRow("zeros the size of the game file's")
        << QByteArray(size, '\0') << false << "only 0 of its 325 names read as names";
    // Read as teams, they would write 156 letters into every name: no zero ends one in its field.
    QTest::newRow("letters A the size of the game file's")
        << QByteArray(size, 'A') << false << "only 0 of its 325 names read as names";
    // Little-endian counters, as many of the game's other files hold.
    QByteArray counters(size, '\0');
    // Writes the low byte of each four-byte number and leaves the other three zero. The values run
    // from 1 to 251 and start again, so the low byte is never zero: i = 0 gives 1, i = 1000 gives
    // 251, i = 1004 gives 1. The condition keeps a last incomplete group out of reach.
    for (qsizetype i = 0; i + 4 <= size; i += 4)
        counters[i] = char((i / 4) % 251 + 1);
    // The message is matched without its number, because how many fields happen to look like names
    // depends on how the counters fall in them.
    QTest::newRow("counters the size of the game file's")
        << counters << false << "names read as names";
    // The edge: more than half of the names must read.
    WorkingCopyBuilder half;
    // Spoils the names of teams 0 to 161, in turn with a control character and with an empty name,
    // neither of which reads as a name. Of the 325 names 163 remain, just over half.
    for (int team = 0; team < zelmor::team_source::kMinNamesRead - 1; ++team)
        half.name(team, team % 2 ? QByteArray() : QByteArray("\x01"));
    QTest::newRow("163 names read, the fewest taken") << half.bytes() << true << QString();
    // One more name spoiled, that of team 162, leaves 162 of 325, which is just under half.
    half.name(zelmor::team_source::kMinNamesRead - 1, "\x1F");
    QTest::newRow("162 names read")
        << half.bytes() << false << "only 162 of its 325 names read as names";
    // A name is read when a zero ends it inside its field, in front of the short name.
    WorkingCopyBuilder filled;
    // The longest name that still leaves room for its closing zero. One letter more, as in the
    // next loop, and the name runs on into the short name behind it and no longer reads.
    for (int team = 0; team < zelmor::team_source::kMinNamesRead; ++team)
        filled.name(team, QByteArray(layout::kNameFieldSize - 1, 'N'));
    QTest::newRow("163 names that fill their fields, taken") << filled.bytes() << true << QString();
    for (int team = 0; team < zelmor::team_source::kMinNamesRead; ++team)
        filled.name(team, QByteArray(layout::kNameFieldSize, 'N'));
    QTest::newRow("163 names that run over their fields")
        << filled.bytes() << false << "only 162 of its 325 names read as names";
}

void TestTeamImport::gameFileSourceMustHoldTeams()
{
    QFETCH(QByteArray, unpacked);
    QFETCH(bool, taken);
    QFETCH(QString, says);
    openGame();
    // Never written to disk: the bytes come from the row, and the path serves only to name the
    // source in the message.
    const QString source = m_dir->filePath("other folder/unnamed_1166.bin");
    const QByteArray held = readFile(m_copy->workingCopyPath());
    QString error;
    team_import::ImportPlan plan;
    const bool planned =
        team_import::planGameFile(source, unpacked, *m_copy, m_table, &plan, &error);
    QCOMPARE(planned, taken);
    // The refusal names the source first, offers a way out, and ends by saying that the open game
    // file was not written. Its plan must hold no changes that a caller could go on to apply.
    if (!taken) {
        QVERIFY2(
            error.startsWith(QDir::toNativeSeparators(source) + " ") && error.contains(says) &&
                error.contains("list its teams to a table") &&
                error.endsWith("Nothing was written to " + QDir::toNativeSeparators(m_game) + "."),
            qPrintable(error));
        QVERIFY(plan.changes.isEmpty());
        // When the sizes differ, the user needs both of them, so the open game file's size has to
        // be in the message as well.
        if (error.contains("unpacks to"))
            QVERIFY2(error.contains(QDir::toNativeSeparators(m_game) + " to " +
                                    QString::number(WorkingCopyBuilder::kDefaultSize) + " bytes."),
                     qPrintable(error));
    }
    QCOMPARE(readFile(m_copy->workingCopyPath()), held);
}

// Steps of a user in the preview, applied to plan: "uncheck 7 name" and "check 7 name" (a row's
// box), "uncheck team 7" (a team's box), "click name" (a kind's box: kNameColumn, kShortColumn,
// kSlotColumn).
void takeSteps(team_import::ImportPlan *plan, const QStringList &steps)
{
    // Works through the same functions as the preview's boxes. A step that is refused stops the
    // run, because the checks after it would then judge a plan the case never meant.
    for (const QString &step : steps) {
        const QStringList words = step.split(' ');
        QString error;
        bool done = false;
        if (words.at(0) == "click") {
            // A click unchecks a kind only when all its rows are checked; from partly checked it
            // checks them all. So "uncheck 7 name" followed by "click name" ends with every name
            // checked.
            const bool take = team_import::fieldState(*plan, words.at(1)) != Qt::Checked;
            done = team_import::takeField(plan, words.at(1), take, &error);
        } else if (words.at(1) == "team") {
            // A team's box stands for each of its rows in the preview, checked or not, conflicts
            // among them.
            QList<team_import::FieldKey> keys;
            for (const team_import::PreviewRow &row : team_import::previewRows(*plan)) {
                if (row.key.first == words.at(2).toInt())
                    keys.append(row.key);
            }
            done = team_import::takeRowsOf(plan, keys, words.at(0) == "check", &error);
        } else {
            // The second and third words make the key of one row, so the field must be spelled as
            // its column is: "name", "short" or "slot".
            done = team_import::takeRowsOf(plan, {{words.at(1).toInt(), words.at(2)}},
                                           words.at(0) == "check", &error);
        }
        if (!done)
            qFatal("%s: %s", qPrintable(step), qPrintable(error));
    }
}

void TestTeamImport::rowsCheckedAreTheRowsWritten_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("states"); // the kinds' boxes
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("summary"); // a part of it
    // Ordered by team number, as writtenBy() reports them, and not by the table's rows, where 7
    // comes before 5.
    const QStringList all{"5 slot: 20", "7 name: Seven", "7 short: SVN", "12 name: Twelve",
                          "12 slot: 3"};
    const auto without = [&all](const QStringList &left) {
        QStringList kept = all;
        for (const QString &field : left)
            kept.removeAll(field);
        return kept;
    };
    QTest::newRow("every row checked") << QStringList() << "xxx" << all << "5 changes in all.\n";
    QTest::newRow("one row unchecked")
        << QStringList{"uncheck 7 name"} << "/xx" << without({"7 name: Seven"})
        << "4 changes in all. 1 unchecked change is left out.";
    // Team 7 has the table's only short name, so that kind is left out as a whole and the summary
    // says so by its name. Names are only partly left out, since team 12's stays, and so 7's name
    // is the one counted as unchecked.
    QTest::newRow("a team's rows unchecked")
        << QStringList{"uncheck team 7"} << "/-x" << without({"7 name: Seven", "7 short: SVN"})
        << "Its short names are left as they are. 1 unchecked change is left out.";
    QTest::newRow("a kind's box unchecks its rows")
        << QStringList{"click name"} << "-xx" << without({"7 name: Seven", "12 name: Twelve"})
        << "3 changes in all. Its names are left as they are.";
    QTest::newRow("a partly checked kind's box checks them all")
        << QStringList{"uncheck 7 name", "click name"} << "xxx" << all << "5 changes in all.\n";
    // The click unchecks the slots of teams 5 and 12. Checking 12 again brings the kind back as
    // partly checked, and only team 5's slot is left out.
    QTest::newRow("a row checked again in a kind left out")
        << QStringList{"click slot", "check 12 slot"} << "xx/" << without({"5 slot: 20"})
        << "4 changes in all. 1 unchecked change is left out.";
    QTest::newRow("every row unchecked")
        << QStringList{"uncheck team 7", "uncheck team 5", "uncheck team 12"} << "---"
        << QStringList() << "changes no field of the kinds chosen.";
}

// Holds the preview to its word: the number of rows shown as checked, the plan's changes and the
// fields that really differ after a write must agree.
void TestTeamImport::rowsCheckedAreTheRowsWritten()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, states);
    QFETCH(QStringList, written);
    QFETCH(QString, summary);
    openGame();
    team_import::ImportPlan plan =
        readPlan("index,name,short,slot\n7,Seven,SVN,\n5,,,20\n12,Twelve,,3\n");
    QCOMPARE(plan.offeredChanges.size(), 5);
    QCOMPARE(statesOf(plan), QStringLiteral("xxx"));
    takeSteps(&plan, steps);
    // The boxes are worked out from the plan after the steps, so this also shows that a step on
    // one row reaches the box of its kind.
    QCOMPARE(statesOf(plan), states);
    // Every row stays shown, checked or not.
    QCOMPARE(team_import::previewRows(plan).size(), 5);
    int checked = 0;
    for (const team_import::PreviewRow &row : team_import::previewRows(plan))
        checked += row.taken ? 1 : 0;
    QCOMPARE(checked, written.size());
    QCOMPARE(plan.changes.size(), written.size());
    QCOMPARE(writtenBy(plan, m_dir->filePath("written.unzlib")), written);
    const QString said = team_import::previewSummary(plan);
    QVERIFY2(said.contains(summary), qPrintable(said));
}

void TestTeamImport::mergeWithABase_data()
{
    QTest::addColumn<QStringList>("beforeBase"); // steps before the base is chosen
    QTest::addColumn<QStringList>("afterBase");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("summary"); // a part of it
    // Read from the fixture's own bytes, so the expected rows do not depend on how the builder
    // numbers the slots.
    const QString slot30 = QString::number(layout::readSlot(gameTeams().bytes(), 30));
    // Its box is added by each row of the table, as a conflict starts unchecked and can be checked
    // later.
    const QString conflict = "9 name (conflict) \"Mine Nine\" -> \"Their Nine\" (base \"Team 9\")";
    const QStringList merged{conflict + " [ ]", "12 name \"Team 12\" -> \"Their Twelve\" [x]",
                             "12 short name \"012\" -> \"T12\" [x]",
                             "30 slot " + slot30 + " -> 3 [x]"};
    const QStringList theirs{"12 name: Their Twelve", "12 short: T12", "30 slot: 3"};
    // Only the values the source changed from the base are taken. Team 4's name and team 20's slot
    // equal the base there, so the user's edits stay; team 6's name is the same on both sides and
    // needs no row.
    QTest::newRow("yours kept, theirs taken, both the same, the conflict kept")
        << QStringList() << QStringList() << merged << theirs
        << "changes 2 teams (1 name, 1 short name, 1 slot): 3 changes in all. 1 conflict "
           "(changed here too, to another value) keeps the game file's value unless checked.";
    // The conflict still counts in the summary once it is checked, so the user is told of it
    // either way; the changes go from 3 to 4.
    QTest::newRow("a conflict checked takes theirs")
        << QStringList() << QStringList{"check 9 name"}
        << QStringList{conflict + " [x]"} + merged.mid(1)
        << QStringList{"9 name: Their Nine"} + theirs << "4 changes in all. 1 conflict";
    // Choosing a base plans the changes anew, and the box that was unchecked before must stay
    // unchecked.
    QTest::newRow("a kind left out before the base stays out")
        << QStringList{"click slot"} << QStringList()
        << merged.mid(0, 3) + QStringList{"30 slot " + slot30 + " -> 3 [ ]"} << theirs.mid(0, 2)
        << "Its slots are left as they are.";
    // Unchecked as a kind, nothing of it is written, its conflict neither.
    QTest::newRow("a kind's box unchecks its conflict too")
        << QStringList() << QStringList{"check 9 name", "click name"}
        << QStringList{conflict + " [ ]", "12 name \"Team 12\" -> \"Their Twelve\" [ ]"} +
               merged.mid(2)
        << theirs.mid(1) << "Its names are left as they are.";
}

void TestTeamImport::mergeWithABase()
{
    QFETCH(QStringList, beforeBase);
    QFETCH(QStringList, afterBase);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, written);
    QFETCH(QString, summary);
    openGame();
    // Yours: edits of the working copy since the untouched copy.
    QString error;
    writeYourEdits();
    // A failed QVERIFY inside writeYourEdits() ends that helper only. Without this check the case
    // would go on with some of the edits missing and report misleading differences.
    if (QTest::currentTestFailed())
        return;
    const QByteArray base = gameTeams().bytes();
    const QByteArray theirs = gameTeams()
                                  .name(6, "Both Six")
                                  .name(9, "Their Nine")
                                  .name(12, "Their Twelve")
                                  .shortName(12, "T12")
                                  .slot(30, 3)
                                  .bytes();
    // The source and the base are both handed over as bytes, so neither path has to exist: they
    // are names for the texts only.
    const QString source = m_dir->filePath("patch/unnamed_1165.bin");
    const QString baseFile = m_dir->filePath("untouched/unnamed_1165.bin");
    team_import::ImportPlan plan;
    QVERIFY2(team_import::planGameFile(source, theirs, *m_copy, m_table, &plan, &error),
             qPrintable(error));
    // Without the base, every field in which it differs: yours would be undone.
    QCOMPARE(writtenBy(plan, m_dir->filePath("written.unzlib")),
             (QStringList{
                 "4 name: Team 4", "9 name: Their Nine", "12 name: Their Twelve", "12 short: T12",
                 "20 slot: " + QString::number(layout::readSlot(base, 20)), "30 slot: 3"}));
    takeSteps(&plan, beforeBase);

    // Compares three values for each field: the base's, the working copy's and the source's. A
    // field counts as the source's change when it differs from the base, and as a conflict when
    // the working copy changed it too, to another value.
    QVERIFY2(team_import::mergeWithBase(&plan, baseFile, base, &error), qPrintable(error));
    QCOMPARE(plan.baseFile, baseFile);
    QCOMPARE(team_import::baseNote(plan),
             "Only what it changed from: " + QDir::toNativeSeparators(baseFile));
    // Team 9's name is the one field changed on both sides to different values; team 6's is
    // changed on both sides as well, but alike.
    QCOMPARE(plan.conflicts.size(), 1);
    QCOMPARE(tables::describeConflict(plan.conflicts.at(0)),
             QStringLiteral("team 9 name: base \"Team 9\", yours \"Mine Nine\" (kept), theirs "
                            "\"Their Nine\""));
    takeSteps(&plan, afterBase);
    QCOMPARE(shownRowsOf(plan), rows);
    QCOMPARE(writtenBy(plan, m_dir->filePath("written.unzlib")), written);
    const QString said = team_import::previewSummary(plan);
    QVERIFY2(said.contains(summary), qPrintable(said));

    // A base that the source holds already: nothing changed from it.
    QVERIFY2(team_import::mergeWithBase(&plan, baseFile, theirs, &error), qPrintable(error));
    QVERIFY(plan.changes.isEmpty());
    QVERIFY(team_import::previewRows(plan).isEmpty());
    QVERIFY2(team_import::previewSummary(plan).contains("changed nothing from the untouched copy"),
             qPrintable(team_import::previewSummary(plan)));
}

void TestTeamImport::tableMergedWithABase_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("written");
    // The table has to name the base's slot exactly for its cell to count as unchanged, so the
    // number is taken from the fixture.
    const QString slot20 = QString::number(layout::readSlot(gameTeams().bytes(), 20));
    const QString slot30 = QString::number(layout::readSlot(gameTeams().bytes(), 30));
    const QString conflict =
        "9 name (conflict) \"Mine Nine\" -> \"Their Nine\" (base \"Team 9\") [ ]";
    // Cells that hold the base's value (4's name, 20's slot) are no change: yours stay.
    QTest::newRow("yours kept, theirs taken, both the same, the conflict kept")
        << QByteArray("index,name,short,slot\n30,,,3\n4,Team 4,004,\n9,Their Nine,,\n"
                      "12,Their Twelve,T12,\n20,,," +
                      slot20.toLatin1() + "\n6,Both Six,,\n")
        << QStringList{conflict, "12 name \"Team 12\" -> \"Their Twelve\" [x]",
                       "12 short name \"012\" -> \"T12\" [x]", "30 slot " + slot30 + " -> 3 [x]"}
        << QStringList{"12 name: Their Twelve", "12 short: T12", "30 slot: 3"};
    // Conflicts are told for each field and not for the team as a whole: T09 is written although
    // the name beside it is kept.
    QTest::newRow("a team's other field is taken beside its conflict")
        << QByteArray("index,name,short\n9,Their Nine,T09\n")
        << QStringList{conflict, "9 short name \"009\" -> \"T09\" [x]"}
        << QStringList{"9 short: T09"};
    QTest::newRow("a cell changed by you and the table alike is nothing to do")
        << QByteArray("index,name,slot\n6,Both Six,\n20,,50\n") << QStringList() << QStringList();
}

void TestTeamImport::tableMergedWithABase()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, written);
    openGame();
    QString error;
    writeYourEdits();
    if (QTest::currentTestFailed())
        return;
    team_import::ImportPlan plan;
    QVERIFY2(planTableFile(writeTable(csv), &plan, &error), qPrintable(error));
    // Kept from before the merge, to compare with what dropBase() must bring back.
    const QStringList plain = shownRowsOf(plan);
    const QStringList plainWritten = writtenBy(plan, m_dir->filePath("written.unzlib"));

    const QString baseFile = m_dir->filePath("untouched/unnamed_1165.bin");
    QVERIFY2(team_import::mergeWithBase(&plan, baseFile, gameTeams().bytes(), &error),
             qPrintable(error));
    QCOMPARE(plan.baseFile, baseFile);
    QCOMPARE(shownRowsOf(plan), rows);
    QCOMPARE(writtenBy(plan, m_dir->filePath("written.unzlib")), written);

    // Dropped, the base leaves every difference again, as planned.
    QVERIFY2(team_import::dropBase(&plan, &error), qPrintable(error));
    // Dropping the base must undo all it did: the base's file, the conflicts and the narrowed
    // rows. A leftover conflict would still be shown against a base that is no longer chosen.
    QVERIFY(plan.baseFile.isEmpty());
    QVERIFY(plan.conflicts.isEmpty());
    QCOMPARE(shownRowsOf(plan), plain);
    QCOMPARE(writtenBy(plan, m_dir->filePath("written.unzlib")), plainWritten);
}

void TestTeamImport::baseMustBeAnUntouchedCopy_data()
{
    // "how" picks the way the case makes the base, and "says" is the part of the message that
    // gives the reason.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("says");
    QTest::newRow("the game file itself") << "game file"
                                          << "names the game file";
    QTest::newRow("the other game file itself") << "source"
                                                << "names the source";
    QTest::newRow("a table") << "table"
                             << "is not a game file";
    QTest::newRow("a .bin that is no game file")
        << "no game file"
        << "is not a game file: it does not start like a packed game file";
    QTest::newRow("no such file") << "missing"
                                  << "cannot be read";
    QTest::newRow("another of the game's packed files")
        << "other records"
        << "is not the same kind of file as the game file: it unpacks to 70000";
    QTest::newRow("zeros of the game file's length")
        << "zeros"
        << "does not hold teams: only 0 of its 325 names read as names";
    QTest::newRow("letters A of the game file's length")
        << "letters A"
        << "does not hold teams: only 0 of its 325 names read as names";
}

void TestTeamImport::baseMustBeAnUntouchedCopy()
{
    QFETCH(QString, how);
    QFETCH(QString, says);
    openGame();
    QVERIFY(QDir().mkpath(m_dir->filePath("patch")));
    // This source is really written, unlike in the merge cases, because one row names the very
    // same file as the base.
    const QString source = m_dir->filePath("patch/unnamed_1165.bin");
    const QByteArray theirs = gameTeams().name(12, "Their Twelve").bytes();
    QVERIFY(writeFile(source, wesys_fixture::container(theirs)));
    QString error;
    team_import::ImportPlan plan;
    QVERIFY2(team_import::planGameFile(source, theirs, *m_copy, m_table, &plan, &error),
             qPrintable(error));
    // Unchecks the plan's only change before the base is tried. A refused base that planned anew
    // and lost the user's choices would then show in the rows.
    QVERIFY2(team_import::takeRowsOf(&plan, {{12, tables::kNameColumn}}, false, &error),
             qPrintable(error));
    const QStringList rows = shownRowsOf(plan);

    // Used as it stands for "missing", where nothing is written to it.
    QString base = m_dir->filePath("base.bin");
    QByteArray unpacked;
    // The detour through ".." gives the same file another spelling, so the refusal has to
    // recognise the file and not the text of its path.
    if (how == "game file")
        base = m_dir->filePath("game folder/../game folder/unnamed_1165.bin");
    else if (how == "source")
        base = m_dir->filePath("patch/../patch/unnamed_1165.bin");
    else if (how == "table")
        QVERIFY(writeFile(base = m_dir->filePath("base.csv"), "index,name\n1,One\n"));
    else if (how == "no game file")
        QVERIFY(writeFile(base, "index,name\n1,One\n"));
    else if (how == "other records")
        unpacked = WorkingCopyBuilder(70000).bytes();
    else if (how == "zeros")
        unpacked = QByteArray(m_teams.size(), '\0');
    else if (how == "letters A")
        unpacked = QByteArray(m_teams.size(), 'A');
    // Only these rows get a properly packed file. An empty unpacked thus also marks the rows that
    // readBase() itself must refuse.
    if (!unpacked.isEmpty())
        QVERIFY(writeFile(base, wesys_fixture::container(unpacked)));
    const QByteArray baseBytes = readFile(base);

    zelmor::team_source::Source read;
    const bool readable = team_import::readBase(plan, base, &read, &error);
    // The refusal comes at one of two stages: readBase() turns away a file that is the wrong one
    // or no game file, and mergeWithBase() one that unpacks but does not hold teams. The message
    // is checked in the same way for both.
    QCOMPARE(readable, !unpacked.isEmpty());
    if (readable) {
        QCOMPARE(read.kind, zelmor::team_source::Kind::GameFile);
        QVERIFY(!team_import::mergeWithBase(&plan, base, unpacked, &error));
    }
    QVERIFY2(error.contains(says), qPrintable(error));
    // Said as zelmor-teams says it of --base: what to name instead (a file that cannot be read
    // says why); then what became of the rows.
    QVERIFY2(error.startsWith("The base "), qPrintable(error));
    QVERIFY2(how == "missing" || error.contains("As the base, name the untouched copy"),
             qPrintable(error));
    QVERIFY2(error.endsWith("The rows are as they were."), qPrintable(error));
    // A source's advice (a table of its teams) is no advice for a base.
    QVERIFY2(!error.contains("list its teams"), qPrintable(error));
    // The plan is as it was, the row left out too; the files are as they were.
    QVERIFY(plan.baseFile.isEmpty());
    QCOMPARE(shownRowsOf(plan), rows);
    QCOMPARE(team_import::baseNote(plan),
             QStringLiteral("Only what it changed from: (no untouched copy chosen)"));
    // The base and the game file are only read, even in the rows where the base is the game file
    // itself.
    QCOMPARE(readFile(base), baseBytes);
    QCOMPARE(readFile(m_game), wesys_fixture::container(m_teams));
}

void TestTeamImport::importRunsOneSaveCycle()
{
    openGame();
    QString error;
    QVERIFY(layout::writeSlot(m_copy->workingCopyPath(), 5, 77, &error));
    // Selected ahead of the cycle, to see whether the reload that ends it keeps the selection.
    m_table.selectTeam(12);
    team_import::ImportPlan plan =
        readPlan("index,name,short,slot\n7,\"Comma, FC\",CFC,\n324,Kraków,KRK,201\n");
    // Two fields of team 7 and three of team 324. The slot of team 5, edited above, is not the
    // table's change, but it goes into the game file with the same Save.
    QCOMPARE(plan.changes.size(), 5);
    // The spies are set up before the import starts, so a signal sent early is counted too.
    QSignalSpy copiedBack(m_copy.get(), &WorkingCopy::copiedBack);
    QSignalSpy loaded(m_copy.get(), &WorkingCopy::loaded);
    QSignalSpy failed(m_copy.get(), &WorkingCopy::failed);
    // Writes the rows into the working copy and starts the copy-back, then returns while the tool
    // still runs. The plan goes in by pointer because its after is filled with the bytes written.
    QVERIFY2(zelmor::team_edits::startImport(*m_copy, m_table, &plan, &error), qPrintable(error));
    QVERIFY(m_copy->isBusy());
    waitUntilIdle();
    // One copy-back, one reload and no failure: five changed fields must not lead to a cycle for
    // each.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(copiedBack.count(), 1);
    QCOMPARE(loaded.count(), 1);

    QByteArray expected = m_teams;
    expected[layout::slotOffset(5)] = char(77);
    // The whole field of 68 bytes is expected: 9 letters and 59 zeros, so nothing of a longer old
    // name may remain behind the new one. For team 324 it is 6 and 62, as ó is a single byte here,
    // though the table holds it as two in UTF-8.
    expected.replace(layout::nameOffset(7), 68, QByteArray("Comma, FC") + QByteArray(59, '\0'));
    // A short name of three letters fills its field, with no zero behind it.
    expected.replace(layout::shortNameOffset(7), 3, "CFC");
    expected.replace(layout::nameOffset(324), 68, QByteArray("Krak\xF3w") + QByteArray(62, '\0'));
    expected.replace(layout::shortNameOffset(324), 3, "KRK");
    expected[layout::slotOffset(324)] = char(201);
    // The plan's own record must match what reached the game file, since takeBack() compares the
    // working copy with it after a failed cycle.
    QCOMPARE(plan.after, expected);
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    // The reload shows the imported teams and selects the team that was selected.
    QCOMPARE(m_table.entry(324).name, QStringLiteral("Kraków"));
    QCOMPARE(m_table.selectedTeam(), 12);
}

void TestTeamImport::importRefusedWhenTheWorkingCopyChanged()
{
    openGame();
    team_import::ImportPlan plan = readPlan("index,name\n7,Seven\n");
    QCOMPARE(plan.changes.size(), 1);
    // Another program writes to the working copy between the preview and Apply.
    QString error;
    // The slot of team 200 is nothing the table touches, and the import is refused all the same:
    // any difference from plan.before counts, as the preview was made on other bytes.
    QVERIFY(layout::writeSlot(m_copy->workingCopyPath(), 200, 1, &error));
    const QByteArray changed = readFile(m_copy->workingCopyPath());
    QVERIFY(!zelmor::team_edits::startImport(*m_copy, m_table, &plan, &error));
    QVERIFY2(error.contains("has changed since the table was read") &&
                 error.contains("Nothing was imported"),
             qPrintable(error));
    QVERIFY(!m_copy->isBusy());
    // The other program's write stays: a refused import neither adds to the working copy nor sets
    // it back.
    QCOMPARE(readFile(m_copy->workingCopyPath()), changed);
    QCOMPARE(zelmor::test::unpackGameFile(m_game), m_teams);
}

void TestTeamImport::toolThatCannotStartTakesTheChangesBack()
{
    const QString tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    openGame(tool);
    QString error;
    QVERIFY(layout::writeSlot(m_copy->workingCopyPath(), 5, 77, &error));
    // Includes the edited slot of team 5, so the comparison below tells taking back the import
    // alone from resetting the working copy to the game file.
    const QByteArray held = readFile(m_copy->workingCopyPath());
    team_import::ImportPlan plan = readPlan("index,name,slot\n7,Seven,9\n");
    // Removed only now, because opening the game file needed the tool. The changes are therefore
    // written into the working copy first and the start of the tool fails after that.
    QVERIFY(QFile::remove(tool));
    // Here startImport() takes its changes back itself, as no cycle came about that could report a
    // failure later. Compare failedCycleIsTakenBackOnlyOverItsOwnBytes(), where the caller has to
    // do it.
    QVERIFY(!zelmor::team_edits::startImport(*m_copy, m_table, &plan, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(tool)) &&
                 error.contains("taken back out of the working copy"),
             qPrintable(error));
    QVERIFY(!m_copy->isBusy());
    // The RELINK made before stays; the table's changes are gone.
    QCOMPARE(readFile(m_copy->workingCopyPath()), held);
    QCOMPARE(zelmor::test::unpackGameFile(m_game), m_teams);
}

void TestTeamImport::failedCycleIsTakenBackOnlyOverItsOwnBytes()
{
    const QString tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    // Only packing fails, so the game file still opens normally and the failure comes when the
    // import is copied back.
    QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Pack, {"exit 1"}));
    openGame(tool);
    QString error;
    QVERIFY(layout::writeSlot(m_copy->workingCopyPath(), 5, 77, &error));
    const QByteArray held = readFile(m_copy->workingCopyPath());

    // The first round ends with the working copy back at held, which the second round starts from;
    // the order of the two therefore matters.
    for (const bool meddled : {false, true}) {
        // Uses the first and the last team, 0 and 324, so the bytes taken back lie at both ends of
        // the teams.
        team_import::ImportPlan plan = readPlan("index,name,short,slot\n0,A,,\n324,Last,LST,3\n");
        QSignalSpy failed(m_copy.get(), &WorkingCopy::failed);
        QVERIFY2(zelmor::team_edits::startImport(*m_copy, m_table, &plan, &error),
                 qPrintable(error));
        // Without a difference the check after takeBack() would pass even if nothing had been
        // taken back.
        QVERIFY(plan.after != held);
        waitUntilIdle();
        QCOMPARE(failed.count(), 1);
        // The failure alone does not undo anything: the imported bytes stay in the working copy
        // until takeBack() is called.
        QCOMPARE(readFile(m_copy->workingCopyPath()), plan.after);
        if (!meddled) {
            QVERIFY2(zelmor::team_edits::takeBack(*m_copy, plan, &error), qPrintable(error));
            QCOMPARE(readFile(m_copy->workingCopyPath()), held);
        } else {
            // Someone else wrote to the working copy meanwhile: what is there is not ours.
            QVERIFY(layout::writeSlot(m_copy->workingCopyPath(), 100, 1, &error));
            const QByteArray theirs = readFile(m_copy->workingCopyPath());
            // takeBack() restores plan.before only where the working copy still equals plan.after.
            // Here one slot differs, and restoring would wipe out the other program's write along
            // with the import.
            QVERIFY(!zelmor::team_edits::takeBack(*m_copy, plan, &error));
            QVERIFY2(error.contains("changed by another program") &&
                         error.contains("Open the game file again"),
                     qPrintable(error));
            QCOMPARE(readFile(m_copy->workingCopyPath()), theirs);
        }
        // The failed packing never reached the game file, whether or not the working copy could be
        // set back.
        QCOMPARE(zelmor::test::unpackGameFile(m_game), m_teams);
    }
}

// Runs the tests with a QCoreApplication, which gives the event loop that the signals and the
// tool's process need without requiring a display. The include below brings in the meta-object
// code for a Q_OBJECT class that is defined in a source file.
QTEST_GUILESS_MAIN(TestTeamImport)
#include "tst_team_import.moc"
