// Import and Export of team tables through the real window: the team list's context menu, a
// dropped table or game file, the preview and the Save cycle, checked against what zelmor-teams
// makes of the same game file and source (a table or another game file). The file dialogs and
// the preview are the window's seams; the real preview dialog is tried through the window for
// another game file, and on its own at the end.

#include "game_file_bytes.h"
#include "import_choice.h"
#include "main_window.h"
#include "named_child.h"
#include "platform.h"
#include "programs.h"
#include "team_data_layout.h"
#include "test_files.h"
#include "untouched_copy.h"
#include "wesys_fixture.h"
#include "window/import_preview_dialog.h"
#include "working_copy_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using zelmor::MainWindow;
using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;
using zelmor::test::writeFile;
namespace layout = zelmor::layout;
namespace team_import = zelmor::team_import;
namespace tables = zelmor::tables;

namespace {

// QStringLiteral takes nothing but a string literal, so the build has to define
// ZELMOR_TEAMS_PROGRAM as the quoted path of the command-line program. The tests run that same
// program for the results they compare the window's with.
const QString kTeamsProgram = QStringLiteral(ZELMOR_TEAMS_PROGRAM);

// The game's teams: names a table must quote, a Windows-1252 letter and a control character.
QByteArray gameTeams()
{
    // Teams not named here keep the builder's own values, on which later tests count: team 7 reads
    // "Team 7" with the short name "007", team 5 has slot 15. A \x escape takes in every hex digit
    // that follows it, so the letter after \xF1 must not be one of a to f; the "o" of "Español"
    // ends it.
    return WorkingCopyBuilder()
        .name(1, "Quote\"s, comma")
        .name(2, "Espa\xF1ol")
        .name(3, "Bell\x07")
        .bytes();
}

// The teams of another game file (a downloaded patch): names, short names and slots of its own.
QByteArray otherTeams(const QByteArray &gameTeams)
{
    // The copy shares its bytes with the argument until the first write below, so the caller's
    // game file stays as it was and can still be compared with afterwards.
    QByteArray bytes = gameTeams;
    // Overwrites a field of room bytes in place: the value, then zeros to the field's end, so the
    // total length and every later offset stay the same. "Ajax, Amsterdam" has 15 characters, so
    // 53 zeros follow it in the 68 bytes. A value longer than room would push the rest of the file
    // along.
    const auto put = [&bytes](qsizetype offset, qsizetype room, const QByteArray &value) {
        bytes.replace(offset, room, value + QByteArray(room - value.size(), '\0'));
    };
    put(layout::nameOffset(7), 68, "Ajax, Amsterdam");
    put(layout::nameOffset(12), 68, "Atl\xE9tico Madrid");
    put(layout::shortNameOffset(7), 3, "AJX");
    put(layout::shortNameOffset(9), 3, "NIN");
    // A slot is one byte and 201 is beyond a signed char, so the cast stores the bit pattern;
    // reading it back unsigned gives 201 again. Together with team 300 this gives the import two
    // slot changes that a test can leave out.
    bytes[layout::slotOffset(20)] = char(201);
    bytes[layout::slotOffset(300)] = char(7);
    return bytes;
}

// A three-way merge: the untouched copy (the game's teams), the user's game file made from it
// (yours) and a friend's patch made from it (theirs). Team 4: only yours changed it; team 6: both
// the same; team 9: both, otherwise (a conflict); team 12 and 30: only theirs; team 20's slot:
// only yours.
QByteArray yourTeams()
{
    // Teams 1 to 3 repeat the names of gameTeams() so that they show no difference from it. Change
    // one there and it has to change here and in theirTeams() too, or extra rows turn up in each
    // of the merge tests.
    QByteArray bytes = WorkingCopyBuilder()
                           .name(1, "Quote\"s, comma")
                           .name(2, "Espa\xF1ol")
                           .name(3, "Bell\x07")
                           .name(4, "Mine Four")
                           .name(6, "Both Six")
                           .name(9, "Mine Nine")
                           .slot(20, 50)
                           .bytes();
    return bytes;
}

// Compared directly with yourTeams(), this differs in six fields: the names of 4, 9 and 12, the
// short name of 12 and the slots of 20 and 30. With gameTeams() as the base, the rows for 4 and 20
// go away, 9 becomes a conflict, and 12 and 30 stay. Team 6 is equal in both and never gives a row
// here.
QByteArray theirTeams()
{
    return WorkingCopyBuilder()
        .name(1, "Quote\"s, comma")
        .name(2, "Espa\xF1ol")
        .name(3, "Bell\x07")
        .name(6, "Both Six")
        .name(9, "Their Nine")
        .name(12, "Their Twelve")
        .shortName(12, "T12")
        .slot(30, 3)
        .bytes();
}

// The entries of folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    // Leftovers may well have names that start with a dot, so hidden entries count too. A folder
    // that does not exist gives an empty list, the same as an empty one.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// Points the temporary folder of this program (and of the programs it starts) at folder while
// it lives.
class TemporaryFolder
{
public:
    // Set this up before the window is made: a program gets its environment when it is started, so
    // one already running would keep the old folder. The old values are stored in the order of
    // kNames, which is how the destructor finds them again.
    explicit TemporaryFolder(const QString &folder)
    {
        // A constructor cannot report a failed check to Qt Test and go back to the test, and going
        // on would let files land in the real temporary folder, so the whole run ends here.
        if (!QDir().mkpath(folder))
            qFatal("cannot make the temporary folder");
        for (const char *name : kNames) {
            m_old.append(qgetenv(name));
            qputenv(name, QFile::encodeName(folder));
        }
    }
    // Puts the environment back, which is shared by the whole process, so that the next test does
    // not point at a scratch folder that has been deleted.
    ~TemporaryFolder()
    {
        // The 3 is the number of names in kNames. qgetenv gives a null array for a variable that
        // was not set and an empty one for a variable set to nothing, so isNull() tells the two
        // apart: the first is removed again, the second is set to empty again.
        for (int i = 0; i < 3; ++i) {
            if (m_old.at(i).isNull())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], m_old.at(i));
        }
    }

private:
    // Unix programs look at TMPDIR, Windows programs at TMP and TEMP. Setting all three spares the
    // tests a case for each platform.
    static constexpr const char *kNames[] = {"TMPDIR", "TMP", "TEMP"};
    // One entry per name in kNames, at the same index; null where the variable was not set.
    QList<QByteArray> m_old;
};

// A table with a comma in a name, letters beyond ASCII in a name and a short name, and a slot.
const QByteArray kChanges("index,name,short,slot\n"
                          "7,\"Ajax, Amsterdam\",AJX,\n"
                          "12,Atlético Madrid,,\n"
                          "20,,,201\n"
                          "3,,ÓRB,\n");

// The bytes a Save of team writes with the fields as they are: name, zeros to record byte 67,
// the short name.
void expectSave(QByteArray &bytes, int team, const QByteArray &name, const QByteArray &shortName)
{
    // For "Team 12" this writes 7 characters and 61 zeros, which wipes whatever stood behind the
    // old name within the 68 bytes. The name must not be longer than that, or the bytes behind it
    // would move. Of the short name just its own characters are replaced, so a test passes it with
    // its full three characters.
    bytes.replace(layout::nameOffset(team), 68, name + QByteArray(68 - name.size(), '\0'));
    bytes.replace(layout::shortNameOffset(team), shortName.size(), shortName);
}

// Makes the changes comparable as text through the same previewRows() that words them for display,
// for example 7|Team 7|name|"Team 7"|"Ajax, Amsterdam". The quotes and a spelling such as Bell\x07
// come from previewRows(), so these comparisons check the wording as well as the values.
QStringList rowsOf(const QList<tables::FieldChange> &changes)
{
    QStringList rows;
    for (const team_import::PreviewRow &row : team_import::previewRows(changes))
        rows.append(
            QStringList{row.team, row.teamName, row.field, row.before, row.after}.join('|'));
    return rows;
}

// The rows of the preview's tree, "team field" each (a conflict's field says so), with " [x]"
// when checked, or only the rows checked (checkedOnly), without the mark.
QStringList previewRowsOf(const QTreeWidget *tree, bool checkedOnly = false)
{
    // The tree has two levels: a team at the top, with its number in column 0, and under it a row
    // per field, with the check mark in column 0 and the field in column 2. The text therefore
    // comes from both items, as in "12 short name [x]".
    QStringList rows;
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        const QTreeWidgetItem *team = tree->topLevelItem(top);
        for (int child = 0; child < team->childCount(); ++child) {
            const QTreeWidgetItem *row = team->child(child);
            const bool checked = row->checkState(0) == Qt::Checked;
            if (checkedOnly && !checked)
                continue;
            // In the checkedOnly form the mark would be the same on every line, so it is left off;
            // the lists to compare with are then plain "7 name" entries.
            rows.append(team->text(0) + ' ' + row->text(2) +
                        (checkedOnly ? ""
                         : checked   ? " [x]"
                                     : " [ ]"));
        }
    }
    return rows;
}

// The caller owns what is returned. Qt's drag events hold a bare pointer to the data and do not
// delete it.
QMimeData *filesData(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    // File managers offer the paths as text too, which a text box would take.
    data->setText(paths.join('\n'));
    return data;
}

// Drags files over target and drops them there as a file manager does; true when the drag was
// accepted (and so dropped).
bool dropFiles(QWidget *target, const QStringList &paths)
{
    // The three events below point at this data without owning it, so it has to live until the
    // last of them has been handled. All are sent directly and not posted, so that is the case
    // when this function returns.
    const std::unique_ptr<QMimeData> data(filesData(paths));
    const QPoint place = target->rect().center();
    // The events go straight to the target. If it does not handle one, QApplication passes it on
    // to its parents as in a real drag, which is how a drop on a text box can reach the window.
    QDragEnterEvent enter(place, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    // A target that accepted the entry is sent a move before the drop, as in a real drag; one that
    // refused it gets neither, which is why the function has already returned in that case.
    QDragMoveEvent move(place, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(place, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each test
// and each of its data rows; a slot ending in _data supplies the rows of the test of the same
// name. A test first sets the members that the window's callbacks answer from, then makes the
// window, opens m_game and acts on it. What the window asked, showed and reported collects in the
// other members for the checks.
class TestWindowTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void contextMenuByMouseAndKeys();
    void menuFollowsTheState();
    void exportEqualsTheCommandLineList();
    void importAppliesWhatTheCommandLineApplies();
    void gameFileStaysAsItWas_data();
    void gameFileStaysAsItWas();
    void unsavedRelinkGoesWithTheImport();
    void failedSaveCycleTakesTheImportBack_data();
    void failedSaveCycleTakesTheImportBack();
    void longRefusalKeepsItsBoxOnTheScreen();
    void droppedFiles_data();
    void droppedFiles();
    void importFromAGameFileTakesTheFieldsChosen();
    void gameFileSourceStaysAsItWas_data();
    void gameFileSourceStaysAsItWas();
    void previewCheckBoxes_data();
    void previewCheckBoxes();
    void previewDialog();
    void previewBoxesShowWhatApplyWrites_data();
    void previewBoxesShowWhatApplyWrites();
    void enterAppliesOnceABaseIsRead_data();
    void enterAppliesOnceABaseIsRead();
    void mergeThroughThePreview_data();
    void mergeThroughThePreview();
    void refusedBaseLeavesThePreviewAsItWas_data();
    void refusedBaseLeavesThePreviewAsItWas();
    void keptCopyIsThePreviewsBase_data();
    void keptCopyIsThePreviewsBase();
    void restoreChecksNothingAndWritesTheRowsChecked();
    void keptCopyEnablesRestoreAndExportOfChanges();
    void exportOfChangesOnly_data();
    void exportOfChangesOnly();

private:
    // Keeps the untouched copy of the game file as teams (made whole, then the game file gets
    // its own teams back); returns the copy's path.
    QString keepUntouched(const QByteArray &teams);
    // The real preview, once it shows: check(preview) looks at it and answers it.
    void whenPreviewShows(QTimer *watch,
                          const std::function<void(zelmor::ImportPreviewDialog *)> &check);
    // Lives for the whole run, unlike m_dir: the data folder is pointed here once, and the
    // programs that the tests start must find the same one.
    std::unique_ptr<QTemporaryDir> m_home;
    // reportHere: failures come to m_reports; false: the window's own warning box. realPreview:
    // the window's own preview dialog, not m_apply's answer.
    void makeWindow(const QString &tool = zelmor::test::realToolPath(), bool reportHere = true,
                    bool realPreview = false);
    // Opens m_game through the menu and waits for the teams. It fails if there is any message in
    // m_reports, so a test that provoked one earlier has to clear the list first.
    void openAndWait();
    void waitUntilIdle();
    QString writeStandIn(const QStringList &packSteps);
    QString writeTable(const QByteArray &csv, const QString &name = QStringLiteral("my teams.csv"));
    QString status() const;
    template <typename T> T *child(const char *name) const;

    // A new folder for each test or data row: init() replaces it, which deletes the one before
    // with all that was written in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_game;
    // The unpacked teams that init() packs into m_game. Tests that write yourTeams() into the game
    // file instead leave this as it is and use little more than its size.
    QByteArray m_teams;
    QStringList m_reports;
    // The table file the picker answers with (empty: cancelled), and what it was asked.
    QString m_table;
    // In the order asked, with cancelled requests included, so the size also shows how often the
    // window asked.
    QList<zelmor::TeamFileRequest> m_tableRequests;
    // What the preview answers (the kinds of field of m_choice, or cancel), and the imports it
    // was shown.
    bool m_apply = true;
    // The default takes all three kinds of field. It is applied to a copy of the plan, so
    // m_previews still holds the plan as it was offered.
    zelmor::tables::FieldChoice m_choice;
    QList<team_import::ImportPlan> m_previews;
    // Declared last and so destroyed first: its callbacks write to the members above. cleanup()
    // normally destroys it earlier still.
    std::unique_ptr<MainWindow> m_window;
};

template <typename T> T *TestWindowTables::child(const char *name) const
{
    // Looks under the window by object name, so makeWindow() must have run. The names are those of
    // the window's own widgets and actions; renaming one there breaks the tests that ask for it
    // here.
    return zelmor::test::namedChild<T>(m_window.get(), name);
}

void TestWindowTables::initTestCase()
{
    // The untouched copies go to a scratch home, never the user's data folder: the tests and the
    // programs they start all keep them there.
    m_home = zelmor::test::makeScratchDir("window tables home XXXXXX");
    QVERIFY(m_home->isValid());
    zelmor::test::useScratchDataFolder(m_home->path());
    const QString folder = zelmor::untouched_copy::folder();
    // init() deletes this folder with everything in it before every test, so its path is checked
    // first. Qt's test mode for standard paths puts it below "qttest" (".qttest" on Unix). When
    // initTestCase() fails, Qt Test runs none of the tests, and the deletion never happens.
    QVERIFY2(folder.contains("/.qttest/") || folder.contains("/qttest/"), qPrintable(folder));
    if (!zelmor::test::kOnWindows)
        QVERIFY2(folder.startsWith(m_home->path() + '/'), qPrintable(folder));
}

void TestWindowTables::init()
{
    // Assigning the new folder deletes the one of the test before. cleanup() has closed that
    // test's window by then, so nothing still holds a file in it.
    m_dir = zelmor::test::makeScratchDir("window tables XXXXXX");
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("game folder")));
    // The game file gets a folder of its own below the scratch folder, so tables, patches and
    // tools written straight into m_dir do not lie beside it.
    m_game = m_dir->filePath("game folder/unnamed_1165.bin");
    m_teams = gameTeams();
    QVERIFY(writeFile(m_game, wesys_fixture::container(m_teams)));
    m_reports.clear();
    m_table.clear();
    m_tableRequests.clear();
    m_apply = true;
    m_choice = {};
    m_previews.clear();
    // An untouched copy kept by an earlier test would change what the next one sees: the preview
    // would start with a base, and Restore would be enabled. Each test starts with none and makes
    // its own with keepUntouched() where it needs one.
    QDir(zelmor::untouched_copy::folder()).removeRecursively();
}

void TestWindowTables::cleanup()
{
    // This runs after a failed or skipped test too, when there may be no window yet. Closing comes
    // before destroying, so that the window ends its work as it does for a user, while m_dir and
    // the lists its callbacks write to still exist.
    if (m_window)
        m_window->close();
    m_window.reset();
}

// The callbacks read m_game, m_table, m_apply and m_choice when they are called, not when the
// window is made, so a test can change the answers between two actions. A callback left empty
// makes the window use its own box or preview, which then has to be answered by a timer, because
// it holds the call that opened it.
void TestWindowTables::makeWindow(const QString &tool, bool reportHere, bool realPreview)
{
    MainWindow::Reporter report;
    if (reportHere)
        report = [this](const QString &message) { m_reports.append(message); };
    MainWindow::ImportConfirmation confirm;
    if (!realPreview) {
        confirm =
            [this](const team_import::ImportPlan &plan) -> std::optional<team_import::ImportPlan> {
            // Recorded before the answer, so that a cancelled preview counts as shown too. Tests
            // tell "refused before the preview" from "cancelled in it" by the size of this list.
            m_previews.append(plan);
            if (!m_apply)
                return std::nullopt;
            // The choice is made on a copy. The recorded plan keeps every change offered, even
            // when m_choice leaves some kinds out.
            team_import::ImportPlan chosen = plan;
            QString error;
            if (!zelmor::test::chooseKinds(&chosen, m_choice, &error))
                qFatal("cannot choose the fields: %s", qPrintable(error));
            return chosen;
        };
    }
    // Of the five arguments, the second answers File > Open with m_game and the fourth answers
    // every request for a team file with m_table, whether to import, to export or to choose a
    // base.
    m_window = std::make_unique<MainWindow>(
        tool, [this](const zelmor::OpenDialogRequest &) { return m_game; }, report,
        [this](const zelmor::TeamFileRequest &request) {
            m_tableRequests.append(request);
            return m_table;
        },
        confirm);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowTables::openAndWait()
{
    // The picker answers at once, but the game file is then unpacked by a separate program, so the
    // teams are not there when trigger() returns.
    child<QAction>("mnuOpen")->trigger();
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(m_window->workingCopy().hasLoadedFile());
}

void TestWindowTables::waitUntilIdle()
{
    // The end of the tool's run arrives as an event, so the wait has to keep the event loop going;
    // a plain sleep would never see it. Twenty seconds is the limit, not the usual time: the wait
    // ends as soon as the window is idle.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
}

QString TestWindowTables::writeStandIn(const QStringList &packSteps)
{
    // These steps govern packing, that is the Save half of the cycle, so a file still opens
    // normally with a tool set to be slow or to fail. Tests that want trouble with a source or a
    // base set the Unpack steps themselves, after the game file is open. An empty list gives a
    // tool that simply works.
    const QString tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    if (!zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Pack, packSteps))
        qFatal("cannot set the stand-in's steps");
    return tool;
}

QString TestWindowTables::writeTable(const QByteArray &csv, const QString &name)
{
    // Two calls with the same name write the same file, the later one over the earlier. The helper
    // returns a value, so QVERIFY, which returns nothing on failure, cannot be used in it; hence
    // qFatal below.
    const QString path = m_dir->filePath(name);
    if (!writeFile(path, csv))
        qFatal("cannot write the table");
    return path;
}

// The whole status message (the label may show it shortened).
QString TestWindowTables::status() const
{
    // The tool tip holds the text uncut, so the comparisons do not depend on the width of the
    // window.
    return child<QLabel>("statusMessage")->toolTip();
}

void TestWindowTables::contextMenuByMouseAndKeys()
{
    makeWindow();
    openAndWait();
    auto *list = child<QListWidget>("List1");
    auto *menu = child<QMenu>("teamTableMenu");
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    // The order counts as well as the wording: further down, one press of Down followed by Return
    // has to reach "Import Teams...".
    QCOMPARE(texts, (QStringList{"Import Teams...", "Export Teams...",
                                 "Export Only What Changed Since the Untouched Copy...",
                                 "Edit Teams...", "Restore Teams..."}));
    // The window's own menu is as it was: File with its one item.
    QCOMPARE(m_window->menuBar()->actions().size(), 1);
    QCOMPARE(child<QMenu>("mnuFile")->actions().size(), 1);

    list->setFocus();
    // Tells whether ask() opened the menu, then hides it so that the next way of asking starts
    // from a closed one. This needs a menu that opens without waiting for an answer; one that
    // blocked would be closed again by the time isVisible() is read.
    const auto opensTheMenu = [&](const std::function<void()> &ask) {
        ask();
        const bool shown = menu->isVisible();
        menu->hide();
        return shown;
    };
    QVERIFY(opensTheMenu([&] {
        // A right click on a list lands on its viewport and not on the list itself, so the event
        // is sent there, with the same point given in the viewport's and in the screen's
        // coordinates.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 30),
                                list->viewport()->mapToGlobal(QPoint(20, 30)));
        QApplication::sendEvent(list->viewport(), &click);
    }));
    QVERIFY(opensTheMenu([&] { QTest::keyClick(list, Qt::Key_Menu); }));
    QVERIFY(opensTheMenu([&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }));
    // The counterpart of the line above: it is Shift that makes F10 the menu key, and F10 alone
    // must not open this menu.
    QVERIFY(!opensTheMenu([&] { QTest::keyClick(list, Qt::Key_F10); }));
    // Asking for the menu by mouse or keys must not move the selection; the row is still the one
    // that was current after opening.
    QCOMPARE(list->currentRow(), 0);

    // Chosen with the keys, as a keyboard user does: the first item imports.
    QTest::keyClick(list, Qt::Key_Menu);
    QVERIFY(menu->isVisible());
    // Nothing is highlighted in a menu just opened, so the first Down goes to the first item and
    // not to the second.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    // The picker may be asked only after the key event has been handled, hence the waiting
    // comparison. m_table is empty, so the request counts as cancelled: no preview follows and
    // nothing is reported.
    QTRY_COMPARE(m_tableRequests.size(), 1);
    QCOMPARE(m_tableRequests.at(0).kind, zelmor::TeamFileRequest::Kind::Import);
    QCOMPARE(m_tableRequests.at(0).title, QStringLiteral("Import Teams"));
    QVERIFY(m_previews.isEmpty());
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
}

void TestWindowTables::menuFollowsTheState()
{
    // The second of sleep before the real packing keeps the Save going long enough for the busy
    // state to be looked at after the click.
    makeWindow(writeStandIn({"sleep 1000", "real"}));
    auto *importTeams = child<QAction>("mnuImportTeams");
    auto *exportTeams = child<QAction>("mnuExportTeams");
    QVERIFY(!importTeams->isEnabled() && !exportTeams->isEnabled());
    // Called all the same (as a drop would), they say why and ask for no file.
    m_window->importTeams();
    m_window->exportTeams();
    QCOMPARE(m_reports.size(), 2);
    QVERIFY2(m_reports.at(0).contains("No game file is loaded") &&
                 m_reports.at(1).contains("No game file is loaded"),
             qPrintable(m_reports.join('\n')));
    // Refused before the picker: a user is not made to choose a file for an import or export that
    // cannot happen.
    QVERIFY(m_tableRequests.isEmpty());
    // openAndWait() takes any message in the list for a failure of its own.
    m_reports.clear();

    openAndWait();
    QVERIFY(importTeams->isEnabled() && exportTeams->isEnabled());
    // This button starts a Save. The window must be busy by the time the click returns, so that no
    // import can slip in between the click and the start of the tool.
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    QVERIFY(m_window->workingCopy().isBusy());
    QVERIFY(!importTeams->isEnabled() && !exportTeams->isEnabled());
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(importTeams->isEnabled() && exportTeams->isEnabled());
}

void TestWindowTables::exportEqualsTheCommandLineList()
{
    makeWindow();
    openAndWait();
    // A RELINK not yet saved is not in the game file, and so not in its list.
    auto *chooser = child<QComboBox>("banner_novo");
    // The slot is entered in the window, but no Save follows, so the game file on disk still has
    // the old one. An export taken from the window's fields would contain 250 and differ from the
    // program's list below.
    chooser->setEditText("250");
    QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);

    const QString folder = m_dir->filePath("game folder");
    m_table = folder + "/teams.csv";
    child<QAction>("mnuExportTeams")->trigger();
    // Checked straight after the trigger without a wait: this export is finished when the call
    // returns, unlike the export of changes, which has to read the untouched copy first.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QCOMPARE(m_tableRequests.size(), 1);
    const zelmor::TeamFileRequest &request = m_tableRequests.at(0);
    QCOMPARE(request.kind, zelmor::TeamFileRequest::Kind::Export);
    QCOMPARE(request.title, QStringLiteral("Export Teams"));
    QCOMPARE(request.filters, QStringList{"Team tables (*.csv)"});
    // With nothing exported or imported yet, the window itself proposes "teams.csv" in the game
    // file's folder. The expected path equals m_table because the picker is set to answer with
    // just that proposal.
    QCOMPARE(request.initialPath, m_table);

    const zelmor::test::ProgramRun listed =
        zelmor::test::runProgram(kTeamsProgram, {"list", m_game, "--format", "csv"});
    QVERIFY2(listed.exitCode == 0, listed.errors.constData());
    // Compared byte for byte, so the quoting, the line ends and the encoding have to agree too.
    // The fixture has a name with a quote and a comma, one with a letter beyond ASCII and one with
    // a control character for this.
    QCOMPARE(readFile(m_table), listed.out);
    QCOMPARE(status(), QStringLiteral("Exported 325 teams to teams.csv."));

    // The next import proposes the exported table.
    m_table.clear();
    // The picker now answers as cancelled, which is enough: the request is recorded before the
    // answer, and only the path it proposes matters here.
    child<QAction>("mnuImportTeams")->trigger();
    QCOMPARE(m_tableRequests.size(), 2);
    QCOMPARE(m_tableRequests.at(1).initialPath, folder + "/teams.csv");
}

void TestWindowTables::importAppliesWhatTheCommandLineApplies()
{
    makeWindow();
    openAndWait();
    auto *list = child<QListWidget>("List1");
    // Team 12 is one of those the table renames, so the test can see below that both the list and
    // the text box for the selected team take the new name.
    list->setCurrentRow(12);
    m_table = writeTable(kChanges);
    child<QAction>("mnuImportTeams")->trigger();
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    QCOMPARE(m_previews.size(), 1);
    // The rows follow the order of the table, so team 3 comes last, and a line that sets two
    // fields gives two rows. Empty cells give none: the line for team 20 has just its slot, 60
    // before and 201 after.
    QCOMPARE(rowsOf(m_previews.at(0).changes),
             (QStringList{"7|Team 7|name|\"Team 7\"|\"Ajax, Amsterdam\"",
                          "7|Team 7|short name|\"007\"|\"AJX\"",
                          "12|Team 12|name|\"Team 12\"|\"Atlético Madrid\"",
                          "20|Team 20|slot|60|201", "3|Bell\\x07|short name|\"003\"|\"ÓRB\""}));
    QVERIFY(m_previews.at(0).unsaved.isEmpty());
    // Teams are counted, not fields: the five rows belong to teams 7, 12, 20 and 3.
    QCOMPARE(status(), QStringLiteral("Imported: 4 teams changed; unnamed_1165.bin was replaced."));

    // zelmor-teams applies the same table to a copy of the game file as it was.
    const QString other = m_dir->filePath("other/unnamed_1165.bin");
    QVERIFY(QDir().mkpath(m_dir->filePath("other")));
    QVERIFY(writeFile(other, wesys_fixture::container(m_teams)));
    // The program gets a game file of its own with the same starting teams, because m_game has
    // already been changed by the window, which also has it open.
    const zelmor::test::ProgramRun applied =
        zelmor::test::runProgram(kTeamsProgram, {"apply", other, m_table});
    QVERIFY2(applied.exitCode == 0, applied.errors.constData());
    const QByteArray game = zelmor::test::unpackGameFile(m_game);
    QCOMPARE(game, zelmor::test::unpackGameFile(other));
    // Without this, the comparison above would also hold if neither the window nor the program had
    // changed anything.
    QVERIFY(game != m_teams);

    // The lists show the imported names, and the selected team stays selected.
    QCOMPARE(list->item(12)->text(), QStringLiteral("Atlético Madrid"));
    QCOMPARE(list->currentRow(), 12);
    // The text box has to be filled again after the import. If it still held the old name, the
    // next Save of this team would write "Team 12" back.
    QCOMPARE(child<QLineEdit>("nazivtima")->text(), QStringLiteral("Atlético Madrid"));
}

void TestWindowTables::gameFileStaysAsItWas_data()
{
    // Says what the test does with the table. Several rows share "bad line", since they differ in
    // the table and not in the steps, so the test asks for the data tag where it means one row
    // alone.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("expected"); // in the report, or else in the status line
    QTest::newRow("preview cancelled") << "cancel" << kChanges << "Import cancelled";
    QTest::newRow("no table picked") << "no pick" << kChanges << "";
    QTest::newRow("bad line") << "bad line"
                              << QByteArray("index,name,slot\n7,Fine,\n8,,256\n400,,\n")
                              << "has 2 problems";
    // In the window, a cell of 100 KB took 4 s to show and one of 1 MB 37 s; a million bad rows
    // gave an 88 MB "Show Details".
    QTest::newRow("a megabyte in a name")
        << "bad line" << QByteArray("index,name\n7,") + QByteArray(1024 * 1024, 'n') + "\n"
        << "has 1 problem;";
    QTest::newRow("a hundred thousand bad rows")
        << "bad line" << QByteArray("index\n") + QByteArray("x\n").repeated(100000)
        << "has 100000 problems";
    // Refused with the spelling the game file can hold, as zelmor-teams names it.
    QTest::newRow("letters outside Windows-1252")
        << "bad line" << QByteArray("index,name,short\n7,Beşiktaş,BJK\n9,Plzeň,PLZ\n")
        << "has 2 problems;";
    // Team 7 already has this name and short name, and the empty slot cell asks for nothing, so no
    // change is left once the table is compared with the game file.
    QTest::newRow("unchanged table")
        << "unchanged" << QByteArray("index,name,short,slot\n7,Team 7,007,\n")
        << "Nothing to import";
    QTest::newRow("tool at work") << "busy" << kChanges << "still at work";
}

void TestWindowTables::gameFileStaysAsItWas()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, csv);
    QFETCH(QString, expected);
    // Packed at a level the tool never uses: a repack of the same teams would show.
    QVERIFY(writeFile(m_game, wesys_fixture::fastContainer(m_teams)));
    // The delay is for the "busy" row: the two drops, the direct call and the 50 ms wait must all
    // be over while the tool is still packing. The other rows are refused, cancelled or found
    // empty before any packing, so it costs them nothing.
    makeWindow(writeStandIn({"sleep 1500", "real"}));
    openAndWait();
    const QString workingCopy = m_window->workingCopy().workingCopyPath();
    // Not const, because the "busy" row has a Save of its own running; what that Save writes is
    // added below, so that the checks at the end hold for both cases.
    QByteArray held = readFile(workingCopy);
    const QByteArray game = readFile(m_game);
    // Equal bytes alone do not show that the file was left alone, as it could have been written
    // again with the same content. The identity is compared for that reason.
    const zelmor::test::FileIdentity identity = zelmor::test::identityOf(m_game);
    m_table = how == "no pick" ? QString() : writeTable(csv);
    m_apply = how != "cancel";
    if (how == "busy") {
        // Row 0 is current after opening, so this saves team 0 with its fields as they are shown.
        QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
        QVERIFY(m_window->workingCopy().isBusy());
        QVERIFY(!child<QAction>("mnuImportTeams")->isEnabled());
        // Dropped, or asked for all the same: refused both ways while the tool is at work; so
        // is the opening of a dropped game file.
        QVERIFY(dropFiles(m_window.get(), {m_table}));
        m_window->importTeams();
        const QString other = m_dir->filePath("other.bin");
        QVERIFY(writeFile(other, wesys_fixture::container(otherTeams(m_teams))));
        QVERIFY(dropFiles(m_window.get(), {other}));
        QTest::qWait(50); // the dropped table's import runs once the drop is over
        QVERIFY(m_window->workingCopy().isBusy());
        // The Save under way writes "Team 0" and "000" in their padded form. After that, the
        // working copy and the game file must hold this and nothing of the table.
        expectSave(held, 0, "Team 0", "000");
    } else {
        child<QAction>("mnuImportTeams")->trigger();
    }
    waitUntilIdle();

    if (how == "busy") {
        // One message each for the dropped table, the direct call and the dropped game file.
        QCOMPARE(m_reports.size(), 3);
        // The dropped game file must not have been opened once the tool was done either: a refusal
        // is final and not put off.
        QCOMPARE(m_window->workingCopy().fileName(), m_game);
        for (const QString &report : m_reports)
            QVERIFY2(report.contains(expected), qPrintable(report));
        // The Save went through, without the table.
        QCOMPARE(zelmor::test::unpackGameFile(m_game), held);
    } else {
        QCOMPARE(readFile(m_game), game);
        QCOMPARE(zelmor::test::identityOf(m_game), identity);
    }
    QCOMPARE(readFile(workingCopy), held);
    // A preview appears in the "cancel" row alone. Bad tables, unchanged ones and a busy tool are
    // all dealt with before the user is asked anything.
    QCOMPARE(m_previews.size(), how == "cancel" ? 1 : 0);

    if (how == "bad line") {
        // The same lines as zelmor-teams gives for the same table (a dry run: the window holds
        // the game file's lock).
        const zelmor::test::ProgramRun refused = zelmor::test::runProgram(
            kTeamsProgram, {"apply", m_game, QDir::toNativeSeparators(m_table), "--dry-run"});
        QCOMPARE(refused.exitCode, 1);
        // Its lines end in CR LF on Windows.
        QStringList lines = QString::fromUtf8(refused.errors).remove('\r').trimmed().split('\n');
        // The program puts its own name before the first line; the window does not, and the rest
        // has to be equal.
        lines.first().remove(QStringLiteral("zelmor-teams: "));
        QCOMPARE(m_reports.size(), 1);
        // The first problems, each quoting a short part of its cell.
        QVERIFY2(m_reports.at(0).size() < 6000, qPrintable(m_reports.at(0).left(4000)));
        QStringList reported = m_reports.at(0).split('\n');
        QVERIFY2(reported.first().contains(expected), qPrintable(reported.first()));
        // Both sides are sorted, so this compares which lines are given and not their order. The
        // summary is looked at before, while it is still known to be first.
        std::sort(reported.begin(), reported.end());
        std::sort(lines.begin(), lines.end());
        QCOMPARE(reported, lines);
        if (QByteArray(QTest::currentDataTag()) == "bad line")
            QVERIFY2(m_reports.at(0).contains("\nline 4: ") &&
                         m_reports.at(0).contains("\nline 3 (team 8): "),
                     qPrintable(m_reports.at(0)));
    } else if (how != "busy") {
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
        QVERIFY2(status().contains(expected), qPrintable(status()));
    }
}

void TestWindowTables::unsavedRelinkGoesWithTheImport()
{
    makeWindow();
    openAndWait();
    auto *list = child<QListWidget>("List1");
    // Row 5 stays selected to the end, so that the slot shown for it can be checked after the
    // import.
    list->setCurrentRow(5);
    child<QComboBox>("banner_novo")->setEditText("77");
    QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    // The table is about team 9 only. The new slot of team 5 is in the window's teams but not
    // saved, and replacing the game file carries it along, so the preview has to say so.
    m_table = writeTable("index,name\n9,Nine\n");
    child<QAction>("mnuImportTeams")->trigger();
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QCOMPARE(m_previews.size(), 1);
    // Listed apart from the table's changes, with the slot in the game file, 15, and the one set
    // in the window, 77.
    QCOMPARE(rowsOf(m_previews.at(0).unsaved), QStringList{"5|Team 5|slot|15|77"});

    QByteArray expected = m_teams;
    expected[layout::slotOffset(5)] = char(77);
    // "Nine" has 4 characters, so 64 zeros fill the 68 bytes.
    expected.replace(layout::nameOffset(9), 68, QByteArray("Nine") + QByteArray(64, '\0'));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    QCOMPARE(child<QLineEdit>("banner_default")->text(), QStringLiteral("77"));
}

void TestWindowTables::failedSaveCycleTakesTheImportBack_data()
{
    // How the cycle fails; what the one message says of it.
    QTest::addColumn<QString>("fault");
    // Part of the one message that must name the reason: the tool's own words for "tool", the
    // state of the game file for "read-only".
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("fromGameFile"); // the source: another game file, else a table
    QTest::newRow("the tool fails") << "tool"
                                    << "disk trouble" << false;
    // The replacement's own message told the user to save again, below the words that the
    // table's changes were taken back: a Save would have carried none of them.
    QTest::newRow("the game file turns read-only") << "read-only"
                                                   << "is read-only" << false;
    QTest::newRow("the tool fails, importing from a game file") << "tool"
                                                                << "disk trouble" << true;
}

void TestWindowTables::failedSaveCycleTakesTheImportBack()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    QFETCH(bool, fromGameFile);
    // The failing tool prints its words and ends with an error while packing. The other one waits
    // half a second before it packs, which leaves the test time to make the game file read-only
    // after the import has begun but before the result replaces it.
    const QString tool = fault == "tool" ? writeStandIn({"say disk trouble", "exit 1"})
                                         : writeStandIn({"sleep 500", "real"});
    makeWindow(tool);
    openAndWait();
    const QString workingCopy = m_window->workingCopy().workingCopyPath();
    const QByteArray held = readFile(workingCopy);
    const QByteArray game = readFile(m_game);
    const QFileDevice::Permissions permissions = QFile::permissions(m_game);
    m_table = writeTable(kChanges);
    if (fromGameFile) {
        m_table = m_dir->filePath("patch.bin");
        QVERIFY(writeFile(m_table, wesys_fixture::container(otherTeams(m_teams))));
    }
    // For a table, the preview is answered within this call, and the packing is under way when it
    // returns. For a game file, the source is still being read at that point.
    child<QAction>("mnuImportTeams")->trigger();
    if (fault == "read-only")
        QVERIFY(QFile::setPermissions(m_game, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    // The two waits belong in this order. While the other game file is read, no Save has started
    // yet, so waiting for an idle working copy first could end before the import has even reached
    // its preview.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isReadingSource(), 20000);
    waitUntilIdle();
    // The old permissions go back before the checks, so that the Save at the end can replace the
    // file and a failed check does not leave a read-only file in the scratch folder.
    QVERIFY(QFile::setPermissions(m_game, permissions));
    QCOMPARE(m_reports.size(), 1);
    const QString &report = m_reports.at(0);
    QVERIFY2(report.startsWith("Nothing was imported. ") && report.contains(cause) &&
                 report.endsWith(fromGameFile
                                     ? "Once this is fixed, import from the other game file again."
                                     : "Once this is fixed, import the table again.") &&
                 !report.contains("save again"),
             qPrintable(report));
    // The user had agreed to real changes, so the failure comes after the preview. That is the
    // case in which something has to be taken back.
    QVERIFY(m_previews.size() == 1 && !m_previews.at(0).changes.isEmpty());
    QCOMPARE(readFile(m_game), game);
    // The working copy had the import written into it before packing. If it were not put back, the
    // next Save would carry the import into the game file unseen.
    QCOMPARE(readFile(workingCopy), held);
    QVERIFY(child<QAction>("mnuImportTeams")->isEnabled());

    // Once the tool works again, a SAVE of one team carries nothing of the import.
    QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Pack, {}));
    // Team 12 is renamed by the table and by the other game file alike. If the import had stayed
    // in the window's fields or in the working copy, this Save would write the new name; "Team 12"
    // shows that it did not.
    child<QListWidget>("List1")->setCurrentRow(12);
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    waitUntilIdle();
    // Still the one message from before: the second Save gave none.
    QCOMPARE(m_reports.size(), 1);
    QByteArray expected = m_teams;
    expectSave(expected, 12, "Team 12", "012");
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
}

void TestWindowTables::longRefusalKeepsItsBoxOnTheScreen()
{
    // Without a reporter the window shows its own message box, which is what this test looks at.
    makeWindow(zelmor::test::realToolPath(), false);
    openAndWait();
    QByteArray csv("index,name\n");
    for (int row = 0; row < 30; ++row)
        csv += "400,<b>Bold</b>\n";
    m_table = writeTable(csv);
    QString text;
    QString details;
    Qt::TextFormat format = Qt::AutoText;
    QTimer watch;
    // The message box runs its own event loop inside trigger(), so nothing after that call runs
    // until the box is closed. The timer ticks in that loop, reads the box and closes it.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            details = box->detailedText();
            format = box->textFormat();
            box->done(QMessageBox::Ok);
        }
    });
    watch.start(20);
    child<QAction>("mnuImportTeams")->trigger();
    watch.stop();

    // The summary and the first problems in the box; every line behind "Show Details".
    const QStringList shown = text.split('\n');
    // The details have 22 lines: the summary, 20 problems and the count of the rest. The box shows
    // the first 12 of these and then one line of its own, which makes 13, and that last line
    // speaks of the 10 others.
    QCOMPARE(shown.size(), 13);
    QVERIFY2(shown.first().contains("has 30 problems"), qPrintable(shown.first()));
    QCOMPARE(shown.at(1),
             QStringLiteral("line 2: \"400\" is not a team: teams are numbered 0 to 324"));
    QCOMPARE(shown.last(), QStringLiteral("... 10 lines not shown here: see Show Details."));
    // The details list the first problems and count the rest: bounded however long the table.
    const QStringList detailLines = details.split('\n');
    QCOMPARE(detailLines.size(), 1 + zelmor::tables::kListedProblems + 1);
    QVERIFY(details.startsWith(shown.first()));
    QVERIFY2(details.contains("\nline 21: "), qPrintable(details));
    QCOMPARE(detailLines.last(), QStringLiteral("... and 10 more problems"));
    // A file's text is never taken for markup.
    QCOMPARE(format, Qt::PlainText);
}

void TestWindowTables::droppedFiles_data()
{
    QTest::addColumn<QString>("target");    // object name of the widget dropped on, or "window"
    QTest::addColumn<QStringList>("files"); // names in the scratch folder; "game..." a game file
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("report"); // empty: none
    QTest::addColumn<int>("previews");
    QTest::addColumn<QString>("opens"); // the game file open afterwards; empty: m_game, if any
    QTest::newRow("table on the list")
        << "List1" << QStringList{"drop.csv"} << true << true << "" << 1 << "";
    // The suffix is in capitals here: a table is recognised by .csv in either case. The text box
    // must hand the drop on to the window and not paste the path.
    QTest::newRow("table on a text box")
        << "nazivtima" << QStringList{"drop.CSV"} << true << true << "" << 1 << "";
    QTest::newRow("table on the chooser's text")
        << "chooser" << QStringList{"drop.csv"} << true << true << "" << 1 << "";
    QTest::newRow("table before a file is loaded") << "window" << QStringList{"drop.csv"} << false
                                                   << true << "No game file is loaded" << 0 << "";
    QTest::newRow("two tables") << "window" << QStringList{"drop.csv", "other.csv"} << true << true
                                << "Drop one file at a time" << 0 << "";
    // A game file opens, as File > Open with it would: told by its content, not its name.
    QTest::newRow("game file") << "window" << QStringList{"game.bin"} << true << true << "" << 0
                               << "game.bin";
    QTest::newRow("game file on a text box")
        << "nazivtima" << QStringList{"game.bin"} << true << true << "" << 0 << "game.bin";
    QTest::newRow("game file before a file is loaded")
        << "window" << QStringList{"game.bin"} << false << true << "" << 0 << "game.bin";
    QTest::newRow("game file under another name")
        << "window" << QStringList{"game copy.dat"} << true << true << "" << 0 << "game copy.dat";
    QTest::newRow("a game file and a table")
        << "window" << QStringList{"game.bin", "drop.csv"} << true << true
        << "Drop one file at a time" << 0 << "";
    // Anything else is refused with its cause, never ignored or taken as a text box's text.
    QTest::newRow("a .bin that is no game file")
        << "window" << QStringList{"notes.bin"} << true << true
        << "is not a game file: it does not start like a packed game file" << 0 << "";
    QTest::newRow("not a table")
        << "window" << QStringList{"notes.txt"} << true << true
        << "was not taken: it is not named as a table of teams (.csv), and it does not start "
           "like a packed game file"
        << 0 << "";
    QTest::newRow("not a table, on a text box")
        << "nazivtima" << QStringList{"notes.txt"} << true << true << "was not taken" << 0 << "";
    // Opened for reading, the FIFO held the window's thread for good; /dev/zero exhausted memory.
    QTest::newRow("a named pipe") << "window" << QStringList{"fifo.csv"} << true << true
                                  << "is a named pipe (FIFO), not a file" << 0 << "";
    QTest::newRow("a link to /dev/zero") << "window" << QStringList{"zero.csv"} << true << true
                                         << "is a device, not a file" << 0 << "";
    QTest::newRow("a named pipe named .bin") << "window" << QStringList{"fifo.bin"} << true << true
                                             << "is a named pipe (FIFO), not a file" << 0 << "";
}

void TestWindowTables::droppedFiles()
{
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(bool, loaded);
    QFETCH(bool, accepted);
    QFETCH(QString, report);
    QFETCH(int, previews);
    QFETCH(QString, opens);
    // The file names that stand for what is no file, dropped as tables or game files.
    const auto nonFile = [](const QString &file) {
        // Gives the kind of thing to make under a name, or an empty text for an ordinary file. It
        // goes by the name in the data row, so "fifo.csv" and "fifo.bin" are both pipes although
        // one is dropped as a table and the other as a game file.
        return file.startsWith("fifo.") ? QStringLiteral("fifo")
               : file == "zero.csv"     ? QStringLiteral("/dev/zero")
                                        : QString();
    };
    // Not every system can make a pipe or a link to a device; there the row is skipped with the
    // reason. Looking at the first name is enough, since such a row drops one file alone.
    if (const char *why = zelmor::test::cannotMakeNonFile(nonFile(files.first())))
        QSKIP(why);
    makeWindow();
    if (loaded)
        openAndWait();
    QStringList paths;
    for (const QString &file : files) {
        // Names that start with "game" get a packed game file, and the others that are real files
        // get the text of a table, "notes.txt" and "notes.bin" included. Their refusal therefore
        // has to come from the name and the missing packed start, not from nonsense inside.
        const QString path = m_dir->filePath(file);
        if (!nonFile(file).isEmpty())
            QVERIFY(zelmor::test::makeNonFile(nonFile(file), path));
        else if (file.startsWith("game"))
            QVERIFY(writeFile(path, wesys_fixture::container(otherTeams(m_teams))));
        else
            writeTable("index,slot\n4,99\n", file);
        paths.append(path);
    }
    // The preview is recorded and then cancelled, so that a dropped table leaves the game file
    // alone and the checks on the open file and its name hold for these rows too.
    m_apply = false;
    // The chooser's text is edited in a line edit inside the combo box, a widget of its own that
    // would take dropped text by itself; hence the separate target.
    QWidget *widget = target == "window"    ? m_window.get()
                      : target == "chooser" ? child<QComboBox>("banner_novo")->lineEdit()
                                            : child<QWidget>(target.toLatin1().constData());
    auto *name = child<QLineEdit>("nazivtima");
    const QString nameBefore = name->text();
    QCOMPARE(dropFiles(widget, paths), accepted);
    // The import or opening starts after the drop event has returned. Asking at once whether the
    // window is idle would get a yes before anything had begun.
    QTest::qWait(50);
    waitUntilIdle();
    QCOMPARE(m_previews.size(), previews);
    // Team 4 has slot 12 in the game file, and the table asks for 99.
    if (previews == 1)
        QCOMPARE(rowsOf(m_previews.at(0).changes), QStringList{"4|Team 4|slot|12|99"});
    QCOMPARE(m_reports.size(), report.isEmpty() ? 0 : 1);
    if (!report.isEmpty())
        QVERIFY2(m_reports.at(0).contains(report), qPrintable(m_reports.at(0)));
    if (!opens.isEmpty()) {
        // Opened and loaded: the lists show its teams.
        QCOMPARE(m_window->workingCopy().fileName(), m_dir->filePath(opens));
        QVERIFY(m_window->workingCopy().hasLoadedFile());
        QCOMPARE(child<QListWidget>("List1")->item(12)->text(),
                 QStringLiteral("Atl\u00E9tico Madrid"));
    } else {
        // Without a game file open before, a refused drop must leave none open after.
        QCOMPARE(m_window->workingCopy().fileName(), loaded ? m_game : QString());
        // A file's name never lands in a text box.
        QCOMPARE(name->text(), nameBefore);
    }
    // The drop has already named the file, so the picker is never asked.
    QVERIFY(m_tableRequests.isEmpty());
}

void TestWindowTables::importFromAGameFileTakesTheFieldsChosen()
{
    const QString temporary = m_dir->filePath("temporary");
    const TemporaryFolder temporaryHere(temporary);
    // The tool works normally at first, so that the game file opens quickly; it is slowed down
    // further below for reading the source alone.
    const QString tool = writeStandIn({});
    makeWindow(tool, true, true);
    openAndWait();
    const QString sourceFolder = m_dir->filePath("downloaded patch");
    QVERIFY(QDir().mkpath(sourceFolder));
    const QString source = sourceFolder + "/unnamed_1165.bin";
    QVERIFY(writeFile(source, wesys_fixture::container(otherTeams(m_teams))));
    const QByteArray sourceBytes = readFile(source);
    // Taken before the import and compared at the end: reading a patch must not write to it, nor
    // replace it with an equal file.
    const zelmor::test::FileIdentity sourceIdentity = zelmor::test::identityOf(source);
    // zelmor-teams takes the names and short names of the same source into a copy of the game
    // file as it is now.
    const QString other = m_dir->filePath("other/unnamed_1165.bin");
    QVERIFY(QDir().mkpath(m_dir->filePath("other")));
    // Copied while the game file is still as it was opened. The program applies the same source to
    // this copy later, which gives the result that the window has to match.
    QVERIFY(QFile::copy(m_game, other));

    // The real preview, once it shows: its check boxes read, "Slots" unchecked, then Apply.
    QStringList boxes;
    QStringList fieldsShown;
    QString summary;
    bool previewHadTheKeys = false;
    // Counts ticks of the 20 ms timer, so the wait for the preview to become active ends after
    // about a second. The check then goes on, and previewHadTheKeys tells whether it had the
    // focus.
    int waitedForTheKeys = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *preview =
            qobject_cast<zelmor::ImportPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // Given a moment to become the active window, as a window system takes.
        if (!preview->isActiveWindow() && ++waitedForTheKeys < 50)
            return;
        // Stopped before the preview is touched: the clicks and keys below run events, and another
        // tick must not start the same steps a second time.
        watch.stop();
        for (const char *name : {"chkImportNames", "chkImportShortNames", "chkImportSlots"}) {
            const auto *box = zelmor::test::namedChild<QCheckBox>(preview, name);
            boxes.append(QStringLiteral("%1 %2 %3")
                             .arg(box->text(), box->isEnabled() ? "enabled" : "disabled",
                                  box->isChecked() ? "checked" : "unchecked"));
        }
        auto *slotBox = zelmor::test::namedChild<QCheckBox>(preview, "chkImportSlots");
        // The click goes near the left edge, on the box itself. QTest clicks the middle of a
        // widget by default, and for a check box stretched wider than its text that point can lie
        // outside the part that reacts.
        QTest::mouseClick(slotBox, Qt::LeftButton, {}, QPoint(4, slotBox->height() / 2));
        const auto *changes = zelmor::test::namedChild<QTreeWidget>(preview, "importChanges");
        fieldsShown = previewRowsOf(changes, true);
        summary = zelmor::test::namedChild<QLabel>(preview, "importSummary")->text();
        // It has the keys, as a table's preview has: Enter applies.
        QWidget *focus = QApplication::focusWidget();
        previewHadTheKeys = focus && preview->isAncestorOf(focus) && preview->isActiveWindow();
        // The preview has to be closed in any case, or the import would wait for it and the test
        // would stop without a result. Without the focus it is cancelled, and the check after the
        // import fails.
        if (!previewHadTheKeys) {
            preview->reject();
            return;
        }
        QTest::keyClick(focus, Qt::Key_Return);
    });
    watch.start(20);
    // The tool takes its time on the source: the window goes on meanwhile.
    QVERIFY(
        zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack, {"sleep 800", "real"}));
    m_table = source;
    child<QAction>("mnuImportTeams")->trigger();
    // The import from a game file goes on after trigger() has returned, with the tool at work on
    // the source. For a table, the preview would have been over by now.
    QVERIFY(m_window->isReadingSource());
    QCOMPARE(status(), QStringLiteral("Working..."));
    for (const char *name : {"mnuOpen", "mnuImportTeams", "mnuExportTeams"})
        QVERIFY2(!child<QAction>(name)->isEnabled(), name);
    for (const char *name : {"Command7", "cmdbanner"})
        QVERIFY2(!child<QPushButton>(name)->isEnabled(), name);
    // What the import compares against stays as it is until the preview.
    const char *const editing[] = {"List1", "nazivtima", "nazivtima_skraceno", "banner_novo"};
    for (const char *name : editing)
        QVERIFY2(!child<QWidget>(name)->isEnabled(), name);
    // File > Open, a dropped game file and a dropped table are refused, saying why.
    m_window->openGameFile();
    // The target is the window itself, which is still enabled: the drop is accepted, and the
    // refusal comes as a message instead of a silent no.
    QVERIFY(dropFiles(m_window.get(), {other}));
    QVERIFY(dropFiles(m_window.get(), {writeTable("index,slot\n4,99\n")}));
    // The dropped table is dealt with after its event, so the third message may come a little
    // later.
    QTRY_COMPARE(m_reports.size(), 3);
    for (const QString &report : m_reports)
        QVERIFY2(report.contains("The teams of " + QDir::toNativeSeparators(source) +
                                 " are being read for an import; wait until that has finished"),
                 qPrintable(report));
    m_reports.clear();
    // The preview opens within this wait, and the timer above answers it there.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isReadingSource(), 20000);
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    QVERIFY(previewHadTheKeys);
    for (const char *name : editing)
        QVERIFY2(child<QWidget>(name)->isEnabled(), name);
    // The other game file changes fields of all three kinds, so each box can be used and starts
    // checked.
    QCOMPARE(boxes, (QStringList{"Names enabled checked", "Short names enabled checked",
                                 "Slots enabled checked"}));
    // The slots of teams 20 and 300 go away with their box. What stays are four rows for teams 7,
    // 9 and 12: two names and two short names, as the summary counts them.
    QCOMPARE(fieldsShown, (QStringList{"7 name", "7 short name", "9 short name", "12 name"}));
    QVERIFY2(
        summary.contains("changes 3 teams (2 names, 2 short names, 0 slots): 4 changes in all. Its "
                         "slots are left as they are."),
        qPrintable(summary));
    QCOMPARE(status(), QStringLiteral("Imported: 3 teams changed; unnamed_1165.bin was replaced."));
    const zelmor::test::ProgramRun applied =
        zelmor::test::runProgram(kTeamsProgram, {"apply", other, source, "--only", "name,short"});
    QVERIFY2(applied.exitCode == 0, applied.errors.constData());
    QCOMPARE(zelmor::test::unpackGameFile(m_game), zelmor::test::unpackGameFile(other));
    // The packed files are compared as well as the teams in them: the window and the program must
    // produce the same file to the byte from the same import.
    QCOMPARE(readFile(m_game), readFile(other));
    QVERIFY(zelmor::test::unpackGameFile(m_game) != m_teams);
    QCOMPARE(child<QListWidget>("List1")->item(12)->text(), QStringLiteral("Atl\u00E9tico Madrid"));
    QCOMPARE(child<QLineEdit>("banner_default")->text(), QStringLiteral("0"));

    // The source is as it was, and nothing of the read stays beside it or in the temporary
    // folder.
    QCOMPARE(readFile(source), sourceBytes);
    QCOMPARE(zelmor::test::identityOf(source), sourceIdentity);
    QCOMPARE(entriesOf(sourceFolder), QStringList{"unnamed_1165.bin"});
    // The tool works on a private copy in the temporary folder. Both that copy and what was
    // unpacked from it have to be gone once the import is done.
    QCOMPARE(entriesOf(temporary), QStringList());
}

void TestWindowTables::gameFileSourceStaysAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected"); // in the one report, or else in the status line
    QTest::newRow("the tool fails on the source") << "tool fails"
                                                  << "disk trouble";
    QTest::newRow("the window closed during the read") << "close"
                                                       << "";
    QTest::newRow("preview cancelled") << "cancel"
                                       << "Import cancelled; nothing was changed.";
    QTest::newRow("no change of the kinds chosen")
        << "none chosen"
        << "Nothing imported: no kind of field was chosen";
    QTest::newRow("the open game file itself")
        << "same"
        << "Nothing to import: unnamed_1165.bin is the game file open here";
    QTest::newRow("the open game file through a link")
        << "link"
        << "Nothing to import: link.bin is the game file open here";
    QTest::newRow("a .bin that is no game file")
        << "no game file"
        << "is not a game file: it does not start like a packed game file";
    // Said before any preview: one click from Apply, it would rewrite every team.
    QTest::newRow("another of the game's packed files")
        << "other records"
        << "unnamed_1165.bin is not the same kind of file as the game file: it unpacks to 70000 "
           "bytes";
    QTest::newRow("zeros of the game file's length")
        << "zeros"
        << "unnamed_1165.bin does not hold teams: only 0 of its 325 names read as names";
    // Named by its own path, never by its private copy's.
    QTest::newRow("a source cut short") << "cut short"
                                        << "unnamed_1165.bin' is cut short";
}

void TestWindowTables::gameFileSourceStaysAsItWas()
{
    QFETCH(QString, how);
    QFETCH(QString, expected);
#ifdef Q_OS_WIN
    if (how == "link")
        QSKIP("Making a link needs a right that a Windows user may not have");
#endif
    const QString temporary = m_dir->filePath("temporary");
    const TemporaryFolder temporaryHere(temporary);
    const QString tool = writeStandIn({});
    makeWindow(tool);
    openAndWait();
    const QString sourceFolder = m_dir->filePath("downloaded patch");
    QVERIFY(QDir().mkpath(sourceFolder));
    // Each case makes its own source. "same" spells the open game file's path with a detour
    // through "..", so comparing the two texts would not show that they are one file; "link" gives
    // it another name. "other records" is a proper packed file of the wrong length, "zeros" one of
    // the right length without names, and "cut short" lacks its last 100 bytes.
    QString source = sourceFolder + "/unnamed_1165.bin";
    if (how == "same")
        source = m_dir->filePath("game folder/../game folder/unnamed_1165.bin");
    else if (how == "link")
        QVERIFY(QFile::link(m_game, source = sourceFolder + "/link.bin"));
    else if (how == "no game file")
        QVERIFY(writeFile(source, "index,name\n7,Seven\n"));
    else if (how == "other records")
        QVERIFY(writeFile(source, wesys_fixture::container(WorkingCopyBuilder(70000).bytes())));
    else if (how == "zeros")
        QVERIFY(writeFile(source, wesys_fixture::container(QByteArray(m_teams.size(), '\0'))));
    else if (how == "cut short")
        QVERIFY(writeFile(source, wesys_fixture::container(otherTeams(m_teams)).chopped(100)));
    else
        QVERIFY(writeFile(source, wesys_fixture::container(otherTeams(m_teams))));
    const QByteArray sourceBytes = readFile(source);
    const zelmor::test::FileIdentity sourceIdentity = zelmor::test::identityOf(source);
    // For "same" and "link" this folder may hold more than the source, so the entries are compared
    // with those before the import and not with a fixed list.
    const QStringList besideSource = entriesOf(QFileInfo(source).path());
    const QByteArray game = readFile(m_game);
    const zelmor::test::FileIdentity gameIdentity = zelmor::test::identityOf(m_game);
    const QString workingCopy = m_window->workingCopy().workingCopyPath();
    const QByteArray held = readFile(workingCopy);

    if (how == "tool fails")
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                              {"say disk trouble", "exit 1"}));
    if (how == "close")
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                              {"sleep 20000", "real"}));
    m_apply = how != "cancel";
    // An empty choice is not the same as a cancel: the preview is answered with a plan that has no
    // changes left, and the status line has to say that no kind was chosen.
    m_choice = how == "none chosen" ? zelmor::tables::FieldChoice{false, false, false}
                                    : zelmor::tables::FieldChoice{};
    m_table = source;
    child<QAction>("mnuImportTeams")->trigger();
    if (how == "close") {
        QVERIFY(m_window->isReadingSource());
        // The tool has made its working files in the private folder by now.
        QTRY_VERIFY(!entriesOf(temporary).isEmpty());
        // Closed with the tool in the middle of a 20-second sleep. The read has to be over as soon
        // as close() returns, without a message to a user who has gone.
        m_window->close();
        QVERIFY(!m_window->isReadingSource());
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isReadingSource(), 20000);
        waitUntilIdle();
        // These cases are problems with the source and give a message. The others, a cancel, no
        // kind chosen or the open file itself, are no errors and show in the status line alone.
        if (QStringList{"tool fails", "no game file", "other records", "zeros", "cut short"}
                .contains(how)) {
            QCOMPARE(m_reports.size(), 1);
            const QString &report = m_reports.at(0);
            QVERIFY2(report.contains(expected) && report.contains("Nothing was written to " +
                                                                  QDir::toNativeSeparators(m_game)),
                     qPrintable(report));
            if (how != "no game file")
                QVERIFY2(report.startsWith(QDir::toNativeSeparators(source)) ||
                             report.contains(QDir::toNativeSeparators(source) + "' is cut short") ||
                             report.contains("No team was taken from " +
                                             QDir::toNativeSeparators(source)),
                         qPrintable(report));
            // The tool sees a private copy in the temporary folder. Its path would mean nothing to
            // the user, so it must not show through in the tool's or the reader's words.
            QVERIFY2(!report.contains("zelmor-teams-") &&
                         !report.contains(QDir::toNativeSeparators(temporary)),
                     qPrintable(report));
        } else {
            QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
            QVERIFY2(status().contains(expected), qPrintable(status()));
        }
        // A preview is shown just where the source was read and had something to offer. The open
        // file itself and the broken sources are dealt with before it.
        QCOMPARE(m_previews.size(), how == "cancel" || how == "none chosen" ? 1 : 0);
        QCOMPARE(readFile(workingCopy), held);
        // The window goes on: the next import is offered.
        QVERIFY(child<QAction>("mnuImportTeams")->isEnabled());
    }
    QCOMPARE(readFile(m_game), game);
    QCOMPARE(zelmor::test::identityOf(m_game), gameIdentity);
    QCOMPARE(readFile(source), sourceBytes);
    QCOMPARE(zelmor::test::identityOf(source), sourceIdentity);
    QCOMPARE(entriesOf(QFileInfo(source).path()), besideSource);
    // This holds for "close" too, where the tool was stopped halfway: its working files are gone
    // although it could not tidy up itself.
    QCOMPARE(entriesOf(temporary), QStringList());
}

void TestWindowTables::previewCheckBoxes_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("boxes");       // per kind: checked and enabled (x), or not (-)
    QTest::addColumn<QStringList>("uncheck"); // the boxes unchecked, in order
    QTest::addColumn<QStringList>("rows");    // "team field" per row checked afterwards
    // Team 5's slot was set to 77 and not saved. If the table's slot 20 for the same team is
    // taken, it replaces the 77, and no unsaved change is left to mention. With the slots
    // unchecked, the 77 stays and is written along with the rest, so it has to be shown.
    QTest::addColumn<bool>("unsavedShown");   // the RELINK of team 5 (15 -> 77) goes with them
    QTest::newRow("every kind, slots unchecked")
        << QByteArray("index,name,short,slot\n7,Seven,SVN,\n5,,,20\n") << "xxx"
        << QStringList{"chkImportSlots"} << QStringList{"7 name", "7 short name"} << true;
    QTest::newRow("every kind, names unchecked")
        << QByteArray("index,name,short,slot\n7,Seven,SVN,\n5,,,20\n") << "xxx"
        << QStringList{"chkImportNames"} << QStringList{"7 short name", "5 slot"} << false;
    QTest::newRow("every kind unchecked")
        << QByteArray("index,name,short,slot\n7,Seven,SVN,\n5,,,20\n") << "xxx"
        << QStringList{"chkImportNames", "chkImportShortNames", "chkImportSlots"} << QStringList()
        << true;
    // A kind of field that the table names but changes nowhere is not offered.
    QTest::newRow("names only") << QByteArray("index,name,short\n7,Seven,007\n") << "x--"
                                << QStringList() << QStringList{"7 name"} << true;
    QTest::newRow("names only, unchecked")
        << QByteArray("index,name,short\n7,Seven,007\n") << "x--" << QStringList{"chkImportNames"}
        << QStringList() << true;
    QTest::newRow("slots only") << QByteArray("index,slot\n5,20\n9,3\n") << "--x" << QStringList()
                                << QStringList{"5 slot", "9 slot"} << false;
}

void TestWindowTables::previewCheckBoxes()
{
    // The dialog is tried on its own here, with a plan made by the functions that the window's
    // import is checked against, so that its state after each click can be read without a modal
    // loop in between.
    QFETCH(QByteArray, csv);
    QFETCH(QString, boxes);
    QFETCH(QStringList, uncheck);
    QFETCH(QStringList, rows);
    QFETCH(bool, unsavedShown);
    makeWindow();
    openAndWait();
    // Gives the window the unsaved slot that unsavedShown is about. It stays unsaved to the end,
    // as this test never runs a Save.
    child<QListWidget>("List1")->setCurrentRow(5);
    child<QComboBox>("banner_novo")->setEditText("77");
    QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
    team_import::ImportPlan plan;
    QString error;
    zelmor::team_source::Source source;
    // The order is fixed: readSource() fills source, and planTable() compares it with the working
    // copy and with the window's teams, which hold the unsaved slot. The second does not run if
    // the first fails, and error then tells why.
    QVERIFY2(team_import::readSource(writeTable(csv), m_window->workingCopy(), &source, &error) &&
                 team_import::planTable(source, m_window->workingCopy(), m_window->table(), &plan,
                                        &error),
             qPrintable(error));

    zelmor::ImportPreviewDialog dialog(plan);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const char *names[] = {"chkImportNames", "chkImportShortNames", "chkImportSlots"};
    const char *texts[] = {"Names", "Short names", "Slots"};
    QString shown;
    for (int kind = 0; kind < 3; ++kind) {
        const auto *box = zelmor::test::namedChild<QCheckBox>(&dialog, names[kind]);
        QCOMPARE(box->text(), QString::fromLatin1(texts[kind]));
        // At the start a box is checked exactly when it can be used, so one mark stands for both:
        // "x--" means that the names are offered and the other two kinds are not.
        QCOMPARE(box->isEnabled(), box->isChecked());
        shown += box->isChecked() ? 'x' : '-';
    }
    QCOMPARE(shown, boxes);
    // Above the changes.
    auto *table = zelmor::test::namedChild<QTreeWidget>(&dialog, "importChanges");
    QVERIFY(zelmor::test::namedChild<QCheckBox>(&dialog, names[0])->geometry().bottom() <
            table->geometry().top());

    for (const QString &name : uncheck) {
        auto *box = zelmor::test::namedChild<QCheckBox>(&dialog, name.toLatin1().constData());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QVERIFY(!box->isChecked());
    }
    QCOMPARE(previewRowsOf(table, true), rows);
    const QString summary = zelmor::test::namedChild<QLabel>(&dialog, "importSummary")->text();
    QVERIFY2(rows.isEmpty()
                 ? summary.contains("changes no field of the kinds chosen")
                 : summary.contains(QStringLiteral("%1 in all.")
                                        .arg(rows.size() == 1
                                                 ? QStringLiteral("1 change")
                                                 : QStringLiteral("%1 changes").arg(rows.size()))),
             qPrintable(summary));
    const auto *unsaved = zelmor::test::namedChild<QLabel>(&dialog, "importUnsaved");
    QCOMPARE(unsaved->isVisible(), unsavedShown);
    if (unsavedShown)
        QVERIFY2(unsaved->text().contains("team 5 slot: 15 → 77"), qPrintable(unsaved->text()));
    auto *apply = zelmor::test::namedChild<QPushButton>(&dialog, "applyButton");
    QCOMPARE(apply->isEnabled(), !rows.isEmpty());
    // A kind counts as chosen if it was offered and not unchecked since. In the row "names only"
    // just the first is true: the short name 007 is what the game file has already, so that kind
    // was never offered.
    QCOMPARE(dialog.plan().choice,
             (zelmor::tables::FieldChoice{shown[0] == 'x' && !uncheck.contains(names[0]),
                                          shown[1] == 'x' && !uncheck.contains(names[1]),
                                          shown[2] == 'x' && !uncheck.contains(names[2])}));
    // From the changes, Shift+Tab reaches the last check box that is enabled, as a keyboard
    // user goes.
    table->setFocus();
    // The expected box comes from the marks at the start and not from the present state: an
    // unchecked box is still enabled and takes the focus, while a kind that was not offered is
    // passed over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(),
             QString::fromLatin1(names[boxes.lastIndexOf('x')]));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), table);
    // Enter applies only what is shown: with nothing shown it does nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // With rows left, Enter accepts and closes the dialog. Without any, Apply is disabled and the
    // dialog stays open.
    QCOMPARE(dialog.isVisible(), rows.isEmpty());
}

void TestWindowTables::previewDialog()
{
    // Filled by hand, so the dialog is tested without any file being read: clubs.csv is a name to
    // show and is never made. The fields must therefore agree with each other as a real plan's
    // would.
    team_import::ImportPlan plan;
    plan.sourceFile = m_dir->filePath("clubs.csv");
    plan.gameFile = m_game;
    plan.changes = {{3, "Bell\x07", tables::kNameColumn, "Bell\x07", "Ring"},
                    {3, "Bell\x07", tables::kSlotColumn, "9", "10"},
                    {200, "<b>Bold</b>", tables::kShortColumn, "200", "B\x1B"}};
    // What is offered, what is taken and what will be written are held apart in a plan. Here
    // nothing has been unchecked yet, so all three name the same three fields.
    plan.offeredChanges = plan.changes;
    for (const tables::FieldChange &change : plan.changes)
        plan.taken.insert({change.team, change.field});
    for (const bool withUnsaved : {false, true}) {
        if (withUnsaved)
            plan.unsaved = {{5, "Team 5", tables::kSlotColumn, "15", "77"}};
        // Either key closes the dialog, so each gets a new one made from the same plan.
        for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
            zelmor::ImportPreviewDialog dialog(plan);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Teams"));
            const auto *summary = zelmor::test::namedChild<QLabel>(&dialog, "importSummary");
            QVERIFY2(summary->text().contains("3 changes"), qPrintable(summary->text()));
            auto *table = zelmor::test::namedChild<QTreeWidget>(&dialog, "importChanges");
            // A team's rows go together under it.
            QCOMPARE(table->topLevelItemCount(), 2);
            QStringList headers;
            for (int column = 0; column < table->columnCount(); ++column)
                headers.append(table->headerItem()->text(column));
            QCOMPARE(headers, (QStringList{"Team", "Name", "Field", "Old value", "New value"}));
            QStringList cells;
            // The number and name stand in the team's item and the other three columns in its
            // rows. Putting them together again gives five cells per change, fifteen in all.
            for (int top = 0; top < table->topLevelItemCount(); ++top) {
                const QTreeWidgetItem *team = table->topLevelItem(top);
                for (int row = 0; row < team->childCount(); ++row) {
                    cells << team->text(0) << team->text(1);
                    for (int column = 2; column < table->columnCount(); ++column)
                        cells.append(team->child(row)->text(column));
                }
            }
            // Control characters have to be spelled out, as \x07 and \x1B, so that they can be
            // seen. The team name that looks like markup stays as it was typed.
            QCOMPARE(cells, (QStringList{"3", "Bell\\x07", "name", "\"Bell\\x07\"", "\"Ring\"", "3",
                                         "Bell\\x07", "slot", "9", "10", "200", "<b>Bold</b>",
                                         "short name", "\"200\"", "\"B\\x1B\""}));
            const auto *unsaved = zelmor::test::namedChild<QLabel>(&dialog, "importUnsaved");
            QCOMPARE(unsaved->isVisible(), withUnsaved);
            if (withUnsaved)
                QVERIFY2(unsaved->text().contains("team 5 slot: 15 → 77"),
                         qPrintable(unsaved->text()));
            auto *apply = zelmor::test::namedChild<QPushButton>(&dialog, "applyButton");
            QCOMPARE(apply->text(), QStringLiteral("Apply"));
            QVERIFY(apply->isDefault());
            QCOMPARE(zelmor::test::namedChild<QPushButton>(&dialog, "cancelButton")->text(),
                     QStringLiteral("Cancel"));

            // Keys go where the focus is: the table of changes.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(),
                     key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
        }
    }
}

void TestWindowTables::previewBoxesShowWhatApplyWrites_data()
{
    // Each step: "click|toggle|set NAME [STATE]" on a kind's box (set: as assistive technology
    // sets it, 0 1 2 for unchecked, partly, checked), "space|set team T [STATE]" on a team's box,
    // "space|set row T FIELD... [STATE]" on a row's.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("written"); // "team field" of what Apply writes
    // A conflict left unchecked does not make the team's box partly checked: with nothing done,
    // team 9's name is left out, and yet the box is fully checked. It turns partly checked when
    // one of the team's plain changes, its short name or slot, is left out.
    QTest::addColumn<QString>("team9");       // team 9's box: x checked, ~ partly, - unchecked
    // Team 9: a conflict on its name, and the other file's short name and slot; team 12: name
    // and short name; team 30: a slot.
    const QStringList every{"9 short", "9 slot", "12 name", "12 short", "30 slot"};
    const QStringList noSlots{"9 short", "12 name", "12 short"};
    QTest::newRow("nothing done") << QStringList() << every << "x";
    QTest::newRow("a kind toggled off as a screen reader does")
        << QStringList{"toggle chkImportSlots"} << noSlots << "~";
    QTest::newRow("a kind toggled off and on again")
        << QStringList{"toggle chkImportSlots", "toggle chkImportSlots"} << every << "x";
    QTest::newRow("a kind set unchecked") << QStringList{"set chkImportSlots 0"} << noSlots << "~";
    QTest::newRow("a kind set partly checked takes it")
        << QStringList{"set chkImportSlots 0", "set chkImportSlots 1"} << every << "x";
    QTest::newRow("a kind clicked off") << QStringList{"click chkImportSlots"} << noSlots << "~";
    QTest::newRow("a kind clicked off and on again keeps its conflicts out")
        << QStringList{"click chkImportNames", "click chkImportNames"} << every << "x";
    // Checking the kind again does not bring back the conflict that had been checked by hand. It
    // takes the plain changes of that kind; a conflict has to be chosen at its own row each time.
    QTest::newRow("a conflict checked, then its kind clicked off and on again")
        << QStringList{"space row 9 name (conflict)", "click chkImportNames",
                       "click chkImportNames"}
        << every << "x";
    QTest::newRow("a conflict checked by its own row")
        << QStringList{"space row 9 name (conflict)"}
        << QStringList{"9 name", "9 short", "9 slot", "12 name", "12 short", "30 slot"} << "x";
    QTest::newRow("a conflict set checked as a screen reader does")
        << QStringList{"set row 9 name (conflict) 2"}
        << QStringList{"9 name", "9 short", "9 slot", "12 name", "12 short", "30 slot"} << "x";
    // Unchecking the short name leaves just the slot of team 9 taken, so its box is partly
    // checked. Space on it then takes the short name again, and the conflict on the name stays
    // out.
    QTest::newRow("Space on a team's partly checked box takes its changes, not its conflict")
        << QStringList{"space row 9 short name", "space team 9"} << every << "x";
    QTest::newRow("a team's box set checked takes its changes, not its conflict")
        << QStringList{"set row 9 slot 0", "set team 9 2"} << every << "x";
    QTest::newRow("a team's box unchecked leaves its conflict out too")
        << QStringList{"space row 9 name (conflict)", "space team 9"}
        << QStringList{"12 name", "12 short", "30 slot"} << "-";
    QTest::newRow("a team's box set unchecked, then checked")
        << QStringList{"set team 9 0", "set team 9 2"} << every << "x";
    QTest::newRow("a row set unchecked as a screen reader does")
        << QStringList{"set row 9 slot 0"}
        << QStringList{"9 short", "12 name", "12 short", "30 slot"} << "~";
}

void TestWindowTables::previewBoxesShowWhatApplyWrites()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, written);
    QFETCH(QString, team9);
    // Written before the window opens it, since the plan compares with what the window has loaded.
    QVERIFY(writeFile(m_game, wesys_fixture::container(yourTeams())));
    makeWindow();
    openAndWait();
    // Adds a short name and a slot for team 9 that only the other side changed. Together with the
    // conflict on its name the team then has three rows, which is what lets its box stand between
    // checked and unchecked.
    QByteArray theirs = theirTeams();
    theirs.replace(layout::shortNameOffset(9), 3, "T09");
    theirs[layout::slotOffset(9)] = char(77);
    team_import::ImportPlan plan;
    QString error;
    // The plan is first made against the window's teams and then narrowed by the base, in that
    // order, because the merge works on the plan. Both files are passed as bytes, so patch.bin and
    // untouched.bin are names to show and need not exist.
    QVERIFY2(team_import::planGameFile(m_dir->filePath("patch.bin"), theirs,
                                       m_window->workingCopy(), m_window->table(), &plan, &error) &&
                 team_import::mergeWithBase(&plan, m_dir->filePath("untouched.bin"), gameTeams(),
                                            &error),
             qPrintable(error));
    QCOMPARE(plan.conflicts.size(), 1);

    zelmor::ImportPreviewDialog dialog(plan);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *tree = zelmor::test::namedChild<QTreeWidget>(&dialog, "importChanges");
    const auto teamItem = [tree](const QString &team) -> QTreeWidgetItem * {
        for (int top = 0; top < tree->topLevelItemCount(); ++top) {
            if (tree->topLevelItem(top)->text(0) == team)
                return tree->topLevelItem(top);
        }
        qFatal("no team %s", qPrintable(team));
    };
    for (const QString &step : steps) {
        // Takes the step apart from both ends. "set row 9 name (conflict) 2" gives "set" from the
        // front and the state 2, checked, from the back; "row", "9", "name" and "(conflict)"
        // remain, and the last two are joined again into the field. The other steps carry no
        // state, and the 0 goes unused.
        QStringList words = step.split(' ');
        const QString how = words.takeFirst();
        const bool setting = how == "set";
        const auto state = Qt::CheckState(setting ? words.takeLast().toInt() : 0);
        if (words.at(0).startsWith("chk")) {
            auto *box = zelmor::test::namedChild<QCheckBox>(&dialog, qPrintable(words.at(0)));
            if (how == "click")
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            else if (how == "toggle")
                box->toggle();
            else
                box->setCheckState(state);
            continue;
        }
        QTreeWidgetItem *item = teamItem(words.at(1));
        if (words.at(0) == "row") {
            const QString field = words.mid(2).join(' ');
            QTreeWidgetItem *row = nullptr;
            for (int child = 0; child < item->childCount(); ++child) {
                if (item->child(child)->text(2) == field)
                    row = item->child(child);
            }
            QVERIFY2(row, qPrintable(step));
            item = row;
        }
        // Setting the state directly goes past the keyboard handling, so it tests that the dialog
        // reacts to the change itself. Space instead goes through the tree's own handling of its
        // current item.
        if (setting) {
            item->setCheckState(0, state);
        } else {
            tree->setCurrentItem(item);
            QTest::keyClick(tree, Qt::Key_Space);
        }
    }

    // Every box shows what Apply takes.
    const std::pair<const char *, QString> kinds[] = {{"chkImportNames", tables::kNameColumn},
                                                      {"chkImportShortNames", tables::kShortColumn},
                                                      {"chkImportSlots", tables::kSlotColumn}};
    // The box of a kind must say the same as fieldState() says of the plan, whichever way the
    // steps reached that state.
    for (const auto &[name, field] : kinds)
        QCOMPARE(zelmor::test::namedChild<QCheckBox>(&dialog, name)->checkState(),
                 team_import::fieldState(dialog.plan(), field));
    QCOMPARE(teamItem("9")->checkState(0), team9 == "x"   ? Qt::Checked
                                           : team9 == "~" ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    // The field is taken from the row's data and not from its text, because a conflict's text has
    // " (conflict)" added and would not be found among the fields taken.
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        const QTreeWidgetItem *team = tree->topLevelItem(top);
        for (int child = 0; child < team->childCount(); ++child)
            QCOMPARE(team->child(child)->checkState(0) == Qt::Checked,
                     dialog.plan().taken.contains(
                         {team->text(0).toInt(),
                          team->child(child)->data(0, Qt::UserRole + 1).toString()}));
    }
    auto *apply = zelmor::test::namedChild<QPushButton>(&dialog, "applyButton");
    QVERIFY(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QStringList writes;
    for (const tables::FieldChange &change : dialog.plan().changes)
        writes.append(QStringLiteral("%1 %2").arg(QString::number(change.team),
                                                  change.field == tables::kNameColumn    ? "name"
                                                  : change.field == tables::kShortColumn ? "short"
                                                                                         : "slot"));
    // Sorted by number first, so that 9 comes before 12; as text, "12" would come first. Within a
    // team the field names decide.
    std::sort(writes.begin(), writes.end(), [](const QString &a, const QString &b) {
        return a.section(' ', 0, 0).toInt() != b.section(' ', 0, 0).toInt()
                   ? a.section(' ', 0, 0).toInt() < b.section(' ', 0, 0).toInt()
                   : a < b;
    });
    QCOMPARE(writes, written);
    // The conflict keeps my name unless its own row is checked.
    const bool theirName = written.contains("9 name");
    // When the conflict is taken, the value to write has to be the other file's. If it is not
    // taken, the loop finds no such change, and the last check covers that case.
    for (const tables::FieldChange &change : dialog.plan().changes) {
        if (change.team == 9 && change.field == tables::kNameColumn)
            QCOMPARE(change.after, QStringLiteral("Their Nine"));
    }
    QCOMPARE(dialog.plan().taken.contains({9, tables::kNameColumn}), theirName);
}

void TestWindowTables::enterAppliesOnceABaseIsRead_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("merged");
    QTest::newRow("an untouched copy") << "untouched" << true;
    QTest::newRow("a base that holds no teams") << "zeros" << false;
    QTest::newRow("a base the tool fails on") << "tool fails" << false;
}

void TestWindowTables::enterAppliesOnceABaseIsRead()
{
    QFETCH(QString, base);
    QFETCH(bool, merged);
    QVERIFY(writeFile(m_game, wesys_fixture::container(yourTeams())));
    const QString tool = writeStandIn({});
    makeWindow(tool);
    openAndWait();
    const QString source = m_dir->filePath("patch.bin");
    QVERIFY(writeFile(source, wesys_fixture::container(theirTeams())));
    const QString basePath = m_dir->filePath("untouched.bin");
    QVERIFY(writeFile(basePath,
                      wesys_fixture::container(base == "zeros" ? QByteArray(m_teams.size(), '\0')
                                                               : gameTeams())));
    if (base == "tool fails")
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                              {"say disk trouble", "exit 1"}));
    // Planned without a base, as the preview would be with no untouched copy kept. The base comes
    // in through the dialog's own button.
    team_import::ImportPlan plan;
    QString error;
    QVERIFY2(team_import::planGameFile(source, theirTeams(), m_window->workingCopy(),
                                       m_window->table(), &plan, &error),
             qPrintable(error));
    // The tool's path and the picker are what the dialog needs to read a base by itself. The tests
    // that choose no base leave both out.
    zelmor::ImportPreviewDialog dialog(plan, nullptr, tool,
                                       [&](const zelmor::TeamFileRequest &) { return basePath; });
    dialog.show();
    // Key presses below go to the focus widget, and there is one only in an active window, so
    // being visible is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *choose = zelmor::test::namedChild<QPushButton>(&dialog, "chooseBaseButton");
    // As a keyboard user chooses the base: Tab to the button, Space.
    choose->setFocus(Qt::TabFocusReason);
    QTest::keyClick(choose, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isReadingBase(), 20000);
    // The button that had the focus is disabled while the base is read. Afterwards the focus has
    // to be on the rows, so that Enter reaches the default button and does not press the base
    // button again.
    QCOMPARE(
        QApplication::focusWidget(),
        static_cast<QWidget *>(zelmor::test::namedChild<QTreeWidget>(&dialog, "importChanges")));
    // Looked at separately from the key press, so that a failure shows which button had become the
    // default.
    QVERIFY(zelmor::test::namedChild<QPushButton>(&dialog, "applyButton")->isDefault());
    QVERIFY(!zelmor::test::namedChild<QPushButton>(&dialog, "cancelButton")->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // A base that was refused or could not be read leaves no name in the plan. Enter then applies
    // the rows as they were before the attempt.
    QCOMPARE(dialog.plan().baseFile, merged ? basePath : QString());
}

void TestWindowTables::mergeThroughThePreview_data()
{
    QTest::addColumn<bool>("takeConflict"); // its row checked by the user
    QTest::addColumn<QString>("leaveOut");  // a row unchecked: "team field"
    QTest::addColumn<QStringList>("teams"); // of the game file afterwards: "team name short slot"
    const QByteArray base = gameTeams();
    // Words a team the way the test reads it back from the game file. A slot left out means the
    // one in gameTeams(): team(4, "Mine Four", "004") gives "4 Mine Four 004 12".
    const auto team = [&base](int index, const QString &name, const QString &shortName,
                              int slot = -1) {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(QString::number(index), name, shortName,
                 QString::number(slot < 0 ? layout::readSlot(base, index) : slot));
    };
    // What a merge with nothing changed by hand leaves: 4 and 20 as in yours, 12 and 30 as in
    // theirs, 6 equal in both, and 9 as in yours since it is a conflict. The variants below
    // replace entries by position, team 9 at index 2 and team 12 at index 3.
    const QStringList merged{team(4, "Mine Four", "004"),    team(6, "Both Six", "006"),
                             team(9, "Mine Nine", "009"),    team(12, "Their Twelve", "T12"),
                             team(20, "Team 20", "020", 50), team(30, "Team 30", "030", 3)};
    QTest::newRow("yours kept, theirs taken, the conflict kept") << false << "" << merged;
    QStringList taken = merged;
    taken[2] = team(9, "Their Nine", "009");
    QTest::newRow("the conflict checked takes theirs") << true << "" << taken;
    QStringList leftOut = merged;
    leftOut[3] = team(12, "Their Twelve", "012");
    QTest::newRow("a row unchecked is not written") << false << "12 short name" << leftOut;
}

void TestWindowTables::mergeThroughThePreview()
{
    QFETCH(bool, takeConflict);
    QFETCH(QString, leaveOut);
    QFETCH(QStringList, teams);
    const QString temporary = m_dir->filePath("temporary");
    // Set before the window is made, so that the tool's work on both the source and the base lands
    // in this folder and can be looked for at the end.
    const TemporaryFolder temporaryHere(temporary);
    QVERIFY(writeFile(m_game, wesys_fixture::container(yourTeams())));
    const QString tool = writeStandIn({});
    makeWindow(tool, true, true);
    openAndWait();
    QVERIFY(QDir().mkpath(m_dir->filePath("downloaded patch")));
    QVERIFY(QDir().mkpath(m_dir->filePath("untouched")));
    const QString source = m_dir->filePath("downloaded patch/unnamed_1165.bin");
    const QString base = m_dir->filePath("untouched/unnamed_1165.bin");
    QVERIFY(writeFile(source, wesys_fixture::container(theirTeams())));
    QVERIFY(writeFile(base, wesys_fixture::container(gameTeams())));
    const QByteArray sourceBytes = readFile(source);
    const QByteArray baseBytes = readFile(base);
    const zelmor::test::FileIdentity sourceIdentity = zelmor::test::identityOf(source);
    const zelmor::test::FileIdentity baseIdentity = zelmor::test::identityOf(base);

    // The real preview, once it shows: the base chosen, rows checked or unchecked by the keys,
    // then Apply.
    QString baseBefore;
    QString baseAfter;
    QStringList disabledWhileReading;
    QStringList rowsBefore;
    QStringList rowsAfter;
    QString summary;
    bool applied = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *preview =
            qobject_cast<zelmor::ImportPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        watch.stop();
        auto *tree = zelmor::test::namedChild<QTreeWidget>(preview, "importChanges");
        auto *apply = zelmor::test::namedChild<QPushButton>(preview, "applyButton");
        baseBefore = zelmor::test::namedChild<QLabel>(preview, "importBase")->text();
        rowsBefore = previewRowsOf(tree);
        // The untouched copy takes its time: the preview goes on meanwhile, its controls off.
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                              {"sleep 500", "real"}));
        // The window's picker also answers for the preview's base and always gives m_table. It has
        // already given the source by now, so it can be pointed at the untouched copy.
        m_table = base;
        QTest::mouseClick(zelmor::test::namedChild<QPushButton>(preview, "chooseBaseButton"),
                          Qt::LeftButton);
        QVERIFY(preview->isReadingBase());
        for (const char *name : {"chooseBaseButton", "applyButton", "chkImportNames",
                                 "chkImportShortNames", "chkImportSlots", "importChanges"}) {
            if (!zelmor::test::namedChild<QWidget>(preview, name)->isEnabled())
                disabledWhileReading.append(name);
        }
        // This waits inside the timer's handler, within the preview's own event loop, so the
        // tool's end still arrives. The watching timer is stopped, so the handler is not entered
        // again meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->isReadingBase(), 20000);
        baseAfter = zelmor::test::namedChild<QLabel>(preview, "importBase")->text();
        // As a keyboard user checks a row: the row current, Space.
        const auto press = [tree](const QString &team, const QString &field) {
            for (int top = 0; top < tree->topLevelItemCount(); ++top) {
                QTreeWidgetItem *item = tree->topLevelItem(top);
                for (int child = 0; child < item->childCount(); ++child) {
                    if (item->text(0) == team && item->child(child)->text(2) == field) {
                        tree->setCurrentItem(item->child(child));
                        QTest::keyClick(tree, Qt::Key_Space);
                        return;
                    }
                }
            }
            qFatal("no row %s %s", qPrintable(team), qPrintable(field));
        };
        if (takeConflict)
            press("9", "name (conflict)");
        if (!leaveOut.isEmpty())
            press(leaveOut.section(' ', 0, 0), leaveOut.section(' ', 1));
        rowsAfter = previewRowsOf(tree);
        summary = zelmor::test::namedChild<QLabel>(preview, "importSummary")->text();
        // Stays false if Apply cannot be used, and the wait for it after the import then fails
        // instead of the test going on with a preview that was never applied.
        applied = apply->isEnabled();
        QTest::mouseClick(apply, Qt::LeftButton);
    });
    watch.start(20);
    m_table = source;
    child<QAction>("mnuImportTeams")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isReadingSource(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(applied, 20000);
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    QCOMPARE(baseBefore, QStringLiteral("Only what it changed from: (no untouched copy chosen)"));
    // Without the base, yours would be undone: team 4's name and team 20's slot.
    QVERIFY(rowsBefore.contains("4 name [x]"));
    QVERIFY(rowsBefore.contains("20 slot [x]"));
    QCOMPARE(disabledWhileReading,
             (QStringList{"chooseBaseButton", "applyButton", "chkImportNames",
                          "chkImportShortNames", "chkImportSlots", "importChanges"}));
    QCOMPARE(baseAfter, "Only what it changed from: " + QDir::toNativeSeparators(base));
    // With the base known, team 4's name and team 20's slot are no longer offered, as only yours
    // changed them. The conflict is listed but not checked, and what only theirs changed is
    // checked.
    QStringList expectedRows{"9 name (conflict) [ ]", "12 name [x]", "12 short name [x]",
                             "30 slot [x]"};
    if (takeConflict)
        expectedRows[0] = "9 name (conflict) [x]";
    if (!leaveOut.isEmpty())
        expectedRows.replace(expectedRows.indexOf(leaveOut + " [x]"), leaveOut + " [ ]");
    QCOMPARE(rowsAfter, expectedRows);
    QVERIFY2(summary.contains("1 conflict (changed here too, to another value) keeps the game "
                              "file's value unless checked"),
             qPrintable(summary));

    const QByteArray now = zelmor::test::unpackGameFile(m_game);
    QStringList teamsNow;
    // The teams on which the three files differ, in the order of the expected list.
    for (int team : {4, 6, 9, 12, 20, 30})
        teamsNow.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(QString::number(team), layout::readName(now, team),
                                 layout::readShortName(now, team),
                                 QString::number(layout::readSlot(now, team))));
    QCOMPARE(teamsNow, teams);
    // Nothing else of the game file changed.
    QByteArray expected = yourTeams();
    // Takes the fields that may have changed from the result itself, since their values were
    // checked just above. Every other byte has to be as in yourTeams(); the short names of 9 and
    // 30, for example, are not copied over and so must not have changed.
    for (int team : {9, 12, 30}) {
        for (const auto &[offset, size] :
             {std::pair{layout::nameOffset(team), 68}, std::pair{layout::slotOffset(team), 1}})
            expected.replace(offset, size, now.mid(offset, size));
    }
    expected.replace(layout::shortNameOffset(12), 3, now.mid(layout::shortNameOffset(12), 3));
    QCOMPARE(now, expected);
    QVERIFY2(status().startsWith("Imported: "), qPrintable(status()));

    // The source and the base are as they were, and nothing of their reads stays.
    QCOMPARE(readFile(source), sourceBytes);
    QCOMPARE(readFile(base), baseBytes);
    QCOMPARE(zelmor::test::identityOf(source), sourceIdentity);
    QCOMPARE(zelmor::test::identityOf(base), baseIdentity);
    QCOMPARE(entriesOf(m_dir->filePath("downloaded patch")), QStringList{"unnamed_1165.bin"});
    QCOMPARE(entriesOf(m_dir->filePath("untouched")), QStringList{"unnamed_1165.bin"});
    QCOMPARE(entriesOf(temporary), QStringList());
}

void TestWindowTables::refusedBaseLeavesThePreviewAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("says"); // in the preview; empty: nothing said
    QTest::newRow("the game file itself") << "game file"
                                          << "names the game file";
    QTest::newRow("the other game file itself") << "source"
                                                << "names the source";
    QTest::newRow("a table") << "table"
                             << "is not a game file";
    QTest::newRow("another of the game's packed files")
        << "other records"
        << "is not the same kind of file as the game file: it unpacks to 70000";
    QTest::newRow("zeros of the game file's length")
        << "zeros"
        << "does not hold teams: only 0 of its 325 names read as names";
    QTest::newRow("the tool fails on it") << "tool fails"
                                          << "disk trouble";
    QTest::newRow("none chosen") << "cancel"
                                 << "";
    QTest::newRow("the preview closed during the read") << "close"
                                                        << "";
}

void TestWindowTables::refusedBaseLeavesThePreviewAsItWas()
{
    QFETCH(QString, how);
    QFETCH(QString, says);
    const QString temporary = m_dir->filePath("temporary");
    const TemporaryFolder temporaryHere(temporary);
    QVERIFY(writeFile(m_game, wesys_fixture::container(yourTeams())));
    const QString tool = writeStandIn({});
    makeWindow(tool);
    openAndWait();
    QVERIFY(QDir().mkpath(m_dir->filePath("downloaded patch")));
    QVERIFY(QDir().mkpath(m_dir->filePath("untouched")));
    const QString source = m_dir->filePath("downloaded patch/unnamed_1165.bin");
    QVERIFY(writeFile(source, wesys_fixture::container(theirTeams())));
    QString base = m_dir->filePath("untouched/unnamed_1165.bin");
    // As with the source of an import, the path takes a detour through "..", so that the file has
    // to be recognised and not its spelling.
    if (how == "game file")
        base = m_dir->filePath("game folder/../game folder/unnamed_1165.bin");
    else if (how == "source")
        base = m_dir->filePath("downloaded patch/../downloaded patch/unnamed_1165.bin");
    else if (how == "table")
        QVERIFY(writeFile(base = m_dir->filePath("untouched/teams.csv"), "index,name\n1,One\n"));
    else if (how == "other records")
        QVERIFY(writeFile(base, wesys_fixture::container(WorkingCopyBuilder(70000).bytes())));
    else if (how == "zeros")
        QVERIFY(writeFile(base, wesys_fixture::container(QByteArray(m_teams.size(), '\0'))));
    else
        QVERIFY(writeFile(base, wesys_fixture::container(gameTeams())));
    if (how == "tool fails")
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                              {"say disk trouble", "exit 1"}));
    // Long enough that the read is surely still going on when Escape is pressed; the test does not
    // wait for the sleep to end.
    if (how == "close")
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                              {"sleep 20000", "real"}));
    const QByteArray baseBytes = readFile(base);
    const zelmor::test::FileIdentity baseIdentity = zelmor::test::identityOf(base);
    const QByteArray sourceBytes = readFile(source);
    const QByteArray game = readFile(m_game);
    const QByteArray held = readFile(m_window->workingCopy().workingCopyPath());

    team_import::ImportPlan plan;
    QString error;
    QVERIFY2(team_import::planGameFile(source, theirTeams(), m_window->workingCopy(),
                                       m_window->table(), &plan, &error),
             qPrintable(error));
    // Captured by reference, so the second press of the button can be given another file without a
    // new dialog.
    QString picked = how == "cancel" ? QString() : base;
    QList<zelmor::TeamFileRequest> requests;
    zelmor::ImportPreviewDialog dialog(plan, nullptr, tool,
                                       [&](const zelmor::TeamFileRequest &request) {
                                           requests.append(request);
                                           return picked;
                                       });
    // Windows' fonts are wider than most Linux desktops': every text must show whole in a wider
    // one too.
    QFont wider = dialog.font();
    wider.setPointSizeF(wider.pointSizeF() * 1.3);
    dialog.setFont(wider);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *tree = zelmor::test::namedChild<QTreeWidget>(&dialog, "importChanges");
    // A row unchecked by the user stays so.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    // This is the name of team 4, the first row without a base. It is unchecked by hand, so that a
    // refused base that set the rows up anew would show.
    QTest::keyClick(tree, Qt::Key_Space);
    QVERIFY(previewRowsOf(tree).at(0).endsWith("[ ]"));
    // A team's box takes its rows together, and gives them back.
    QTreeWidgetItem *team = tree->topLevelItem(2);
    QCOMPARE(team->text(0), QStringLiteral("12"));
    QCOMPARE(team->childCount(), 2); // its name and short name
    tree->setCurrentItem(team);
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(team->checkState(0), Qt::Unchecked);
    for (int row = 0; row < 2; ++row)
        QVERIFY(!dialog.plan().taken.contains(
            {12, team->child(row)->data(0, Qt::UserRole + 1).toString()}));
    // Team 12 has the only short name that differs, so the box for that kind is now empty. Of the
    // names, 9 is still taken while 4 and 12 are not, hence partly checked.
    QCOMPARE(zelmor::test::namedChild<QCheckBox>(&dialog, "chkImportShortNames")->checkState(),
             Qt::Unchecked);
    QCOMPARE(zelmor::test::namedChild<QCheckBox>(&dialog, "chkImportNames")->checkState(),
             Qt::PartiallyChecked);
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(team->checkState(0), Qt::Checked);
    QCOMPARE(zelmor::test::namedChild<QCheckBox>(&dialog, "chkImportShortNames")->checkState(),
             Qt::Checked);
    // Taken after the clicks on team 12 have cancelled each other out and with team 4 still
    // unchecked. This is the state that a refused base has to leave.
    const QStringList rows = previewRowsOf(tree);
    QVERIFY(rows.at(0).endsWith("[ ]"));
    const QString summary = zelmor::test::namedChild<QLabel>(&dialog, "importSummary")->text();
    auto *choose = zelmor::test::namedChild<QPushButton>(&dialog, "chooseBaseButton");
    QCOMPARE(choose->text(), QStringLiteral("Choose Untouched Copy..."));
    QTest::mouseClick(choose, Qt::LeftButton);
    if (how == "close") {
        QVERIFY(dialog.isReadingBase());
        // The tool has made its working files in the private folder by now.
        QTRY_VERIFY(!entriesOf(temporary).isEmpty());
        // Escape during the read has to stop the tool and close the dialog at once. The rest of
        // the test does not apply to a closed dialog, so this case returns early, after its own
        // checks on the files.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.isReadingBase());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isReadingBase(), 20000);

    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).kind, zelmor::TeamFileRequest::Kind::Base);
    // The picker starts in the folder of the source, and that folder is compared, not the file
    // name proposed.
    QCOMPARE(QFileInfo(requests.at(0).initialPath).absolutePath(),
             QFileInfo(source).absolutePath());
    if (how == "close") {
        QCOMPARE(readFile(base), baseBytes);
        QCOMPARE(zelmor::test::identityOf(base), baseIdentity);
        QCOMPARE(readFile(m_window->workingCopy().workingCopyPath()), held);
        QCOMPARE(entriesOf(temporary), QStringList());
        return;
    }
    const auto *problem = zelmor::test::namedChild<QLabel>(&dialog, "importBaseProblem");
    // Choosing no file is no error, so nothing is said then. In the other cases the cause is shown
    // inside the preview, which stays open and can still be applied.
    QCOMPARE(problem->isVisible(), !says.isEmpty());
    if (!says.isEmpty())
        QVERIFY2(problem->text().contains(says) &&
                     problem->text().contains("The rows are as they were"),
                 qPrintable(problem->text()));
    QVERIFY(dialog.isVisible());
    QCOMPARE(zelmor::test::namedChild<QLabel>(&dialog, "importBase")->text(),
             QStringLiteral("Only what it changed from: (no untouched copy chosen)"));
    QCOMPARE(previewRowsOf(tree), rows);
    QCOMPARE(zelmor::test::namedChild<QLabel>(&dialog, "importSummary")->text(), summary);
    // The controls are switched off while a base is read; after a refusal they have to come back,
    // or the user could neither try another copy nor apply.
    for (const char *name : {"chooseBaseButton", "applyButton", "importChanges"})
        QVERIFY2(zelmor::test::namedChild<QWidget>(&dialog, name)->isEnabled(), name);

    // The untouched copy chosen next: the rows follow it.
    if (how == "tool fails")
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack, {"real"}));
    // A different file for the second attempt, so that the first one stays untouched for the
    // comparison at the end.
    picked = m_dir->filePath("untouched/good.bin");
    QVERIFY(writeFile(picked, wesys_fixture::container(gameTeams())));
    QTest::mouseClick(choose, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isReadingBase(), 20000);
    QVERIFY(!problem->isVisible());
    // The row for team 4, unchecked before, is gone: with the base it is known as the user's own
    // change. The refusal before must not have left anything that keeps the good base from being
    // taken.
    QCOMPARE(previewRowsOf(tree), (QStringList{"9 name (conflict) [ ]", "12 name [x]",
                                               "12 short name [x]", "30 slot [x]"}));
    // Nothing cut: the buttons and check boxes have the room their texts ask, and the fields
    // their column's, a conflict's too.
    for (const char *name : {"chooseBaseButton", "chkImportNames", "chkImportShortNames",
                             "chkImportSlots", "applyButton", "cancelButton"}) {
        const auto *button = zelmor::test::namedChild<QWidget>(&dialog, name);
        // Measured in the larger font set above. The size hint is the room that a button needs for
        // its text, so a smaller width would cut it.
        QVERIFY2(button->width() >= button->sizeHint().width(), name);
    }
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        const QTreeWidgetItem *team = tree->topLevelItem(top);
        QVERIFY(tree->columnWidth(0) >= tree->fontMetrics().horizontalAdvance(team->text(0)));
        for (int row = 0; row < team->childCount(); ++row)
            QVERIFY2(tree->columnWidth(2) >=
                         tree->fontMetrics().horizontalAdvance(team->child(row)->text(2)),
                     qPrintable(team->child(row)->text(2)));
    }
    // Closed without applying, so that any file that differs below was changed by the preview or
    // by reading the bases.
    dialog.reject();

    // Nothing was written anywhere, and nothing of the reads stays.
    QCOMPARE(readFile(base), baseBytes);
    QCOMPARE(zelmor::test::identityOf(base), baseIdentity);
    QCOMPARE(readFile(source), sourceBytes);
    QCOMPARE(readFile(m_game), game);
    QCOMPARE(readFile(m_window->workingCopy().workingCopyPath()), held);
    QCOMPARE(entriesOf(temporary), QStringList());
}

QString TestWindowTables::keepUntouched(const QByteArray &teams)
{
    // The copy is kept by way of the game file's own path, so the wanted teams have to stand there
    // for a moment. The file's real bytes are held here and written back before the function
    // returns.
    const QByteArray own = readFile(m_game);
    if (!writeFile(m_game, wesys_fixture::container(teams)))
        qFatal("cannot write the game file");
    QString note;
    QString error;
    // Keeps the file as it is at this moment. The path must be the one the tests open later, since
    // the copy is looked up by it.
    if (!zelmor::untouched_copy::keepNow(m_game, &note, &error))
        qFatal("cannot keep the untouched copy: %s", qPrintable(error));
    if (!writeFile(m_game, own))
        qFatal("cannot write the game file");
    return zelmor::untouched_copy::kept(m_game);
}

void TestWindowTables::whenPreviewShows(
    QTimer *watch, const std::function<void(zelmor::ImportPreviewDialog *)> &check)
{
    // The handler runs after this function has returned, so it takes its own copy of check; the
    // variables that check refers to belong to the test, which is still waiting then. Call this
    // before the action that opens the preview, because a modal preview holds that action until it
    // is answered.
    connect(watch, &QTimer::timeout, this, [watch, check] {
        auto *preview =
            qobject_cast<zelmor::ImportPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // Stopped first, since check() sends keys and clicks and may run events; another tick in
        // between would answer the same preview twice.
        watch->stop();
        check(preview);
    });
    watch->start(20);
}

// Every team of a working copy as "index|name|short|slot".
static QStringList teamsOf(const QByteArray &unpacked)
{
    // Compares teams by what their fields read as. Bytes behind the end of a name do not show
    // here, which suits comparisons with a table: it carries the text of a name and nothing that
    // followed it.
    QStringList teams;
    const QList<layout::Team> read = layout::readTeams(unpacked);
    for (int team = 0; team < read.size(); ++team)
        teams.append(QStringList{QString::number(team), read.at(team).name, read.at(team).shortName,
                                 QString::number(read.at(team).slot)}
                         .join('|'));
    return teams;
}

// Presses Space on the preview's row "team field", as a keyboard user checks it.
static void pressRow(QTreeWidget *tree, const QString &row)
{
    // The split is at the first space, so the field keeps its own: "9 name (conflict)" gives "9"
    // and "name (conflict)". The text must match what the tree shows, mark of a conflict included.
    const QString team = row.section(' ', 0, 0);
    const QString field = row.section(' ', 1);
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem *item = tree->topLevelItem(top);
        for (int child = 0; child < item->childCount(); ++child) {
            if (item->text(0) == team && item->child(child)->text(2) == field) {
                tree->setCurrentItem(item->child(child));
                QTest::keyClick(tree, Qt::Key_Space);
                return;
            }
        }
    }
    // A row that is not there is a mistake in the test, and going on would apply something other
    // than what was meant, so the run ends.
    qFatal("no row %s", qPrintable(row));
}

void TestWindowTables::keptCopyIsThePreviewsBase_data()
{
    QTest::addColumn<QString>("source"); // "game file", or "table": a full export of it
    QTest::addColumn<QString>("how");    // "apply", "drop" (Use No Base), "refused" (the copy)
    for (const char *source : {"game file", "table"}) {
        // Both sources have to lead to the same preview, so they share the rows: a full table and
        // a game file with the same teams differ from the open file in the same fields.
        QTest::addRow("%s: yours kept, theirs taken, the conflict unchecked", source)
            << source << "apply";
        QTest::addRow("%s: one click drops the base", source) << source << "drop";
    }
    QTest::newRow("a kept copy of other teams is said, the rows as they were") << "game file"
                                                                               << "refused";
}

void TestWindowTables::keptCopyIsThePreviewsBase()
{
    QFETCH(QString, source);
    QFETCH(QString, how);
    const QString temporary = m_dir->filePath("temporary");
    const TemporaryFolder temporaryHere(temporary);
    QVERIFY(writeFile(m_game, wesys_fixture::container(yourTeams())));
    // For "refused" the kept copy has the right length but holds no names. It is found and read
    // like a good one, and only then turned down.
    const QString kept =
        keepUntouched(how == "refused" ? QByteArray(m_teams.size(), '\0') : gameTeams());
    QVERIFY(!kept.isEmpty());
    const QByteArray keptBytes = readFile(kept);
    QVERIFY(QDir().mkpath(m_dir->filePath("downloaded patch")));
    QString patch = m_dir->filePath("downloaded patch/unnamed_1165.bin");
    QVERIFY(writeFile(patch, wesys_fixture::container(theirTeams())));
    if (source == "table") {
        // What a friend shares most: the whole list of their game file.
        const zelmor::test::ProgramRun listed =
            zelmor::test::runProgram(kTeamsProgram, {"list", patch, "--format", "csv"});
        QVERIFY2(listed.exitCode == 0, listed.errors.constData());
        // The packed file is removed, so the table is the only source left and cannot be mixed up
        // with it.
        QVERIFY(QFile::remove(patch));
        patch = m_dir->filePath("downloaded patch/their teams.csv");
        QVERIFY(writeFile(patch, listed.out));
    }
    makeWindow(zelmor::test::realToolPath(), true, true);
    openAndWait();

    QString baseNote;
    QString problem;
    bool dropShown = false;
    QStringList rows;
    QString afterDrop;
    QStringList rowsAfterDrop;
    // This and dropAfterDrop start with the opposite of what is expected, so the checks cannot
    // pass unless the handler has set them.
    bool chooseAfterDrop = false;
    bool dropAfterDrop = true;
    QString tabOrder;
    QString summary;
    bool answered = false;
    QTimer watch;
    whenPreviewShows(&watch, [&](zelmor::ImportPreviewDialog *preview) {
        auto *tree = zelmor::test::namedChild<QTreeWidget>(preview, "importChanges");
        auto *drop = zelmor::test::namedChild<QPushButton>(preview, "dropBaseButton");
        auto *choose = zelmor::test::namedChild<QPushButton>(preview, "chooseBaseButton");
        auto *base = zelmor::test::namedChild<QLabel>(preview, "importBase");
        baseNote = base->text();
        // The label's text counts only when the user can see it; a text in a hidden label is taken
        // as none.
        problem = zelmor::test::namedChild<QLabel>(preview, "importBaseProblem")->isVisible()
                      ? zelmor::test::namedChild<QLabel>(preview, "importBaseProblem")->text()
                      : QString();
        dropShown = drop->isVisible() && drop->isEnabled();
        rows = previewRowsOf(tree);
        summary = zelmor::test::namedChild<QLabel>(preview, "importSummary")->text();
        if (how == "drop") {
            // Reached with the keys, as the buttons are seen: Shift+Tab from the rows goes over
            // the kinds' boxes to "Choose Untouched Copy...", then to "Use No Base". The keys go
            // to the preview's own focus, which it keeps whether or not the offscreen platform
            // has made it the active window yet.
            tree->setFocus();
            QStringList backwards;
            // Five steps back from the rows: the boxes for slots, short names and names, then the
            // button to choose a copy and the one to drop the base. The Space after the loop
            // therefore presses the last of these.
            for (int step = 0; step < 5; ++step) {
                QTest::keyClick(preview->focusWidget(), Qt::Key_Backtab);
                backwards.append(preview->focusWidget()->objectName());
            }
            tabOrder = backwards.join(' ');
            QTest::keyClick(preview->focusWidget(), Qt::Key_Space);
            afterDrop = base->text();
            rowsAfterDrop = previewRowsOf(tree);
            chooseAfterDrop = choose->isVisible() && choose->isEnabled();
            dropAfterDrop = drop->isVisible();
            preview->reject();
        } else if (how == "refused") {
            preview->reject();
        } else {
            QTest::mouseClick(zelmor::test::namedChild<QPushButton>(preview, "applyButton"),
                              Qt::LeftButton);
        }
        // Set last, so that the wait below goes on only when everything above has been collected.
        answered = true;
    });
    m_table = patch;
    child<QAction>("mnuImportTeams")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isReadingSource(), 20000);
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    // Every difference, the user's own renames (4's name, 20's slot) among them.
    const QStringList plain{"4 name [x]",        "9 name [x]",  "12 name [x]",
                            "12 short name [x]", "20 slot [x]", "30 slot [x]"};
    if (how == "refused") {
        // The copy that was refused must not be named as the base: the preview says why it was not
        // used and shows what it would show without one.
        QCOMPARE(baseNote, QStringLiteral("Only what it changed from: (no untouched copy chosen)"));
        QVERIFY2(problem.contains("does not hold teams") &&
                     problem.contains("The rows are as they were"),
                 qPrintable(problem));
        QVERIFY(!dropShown);
        QCOMPARE(rows, plain);
        QCOMPARE(readFile(kept), keptBytes);
        return;
    }
    // The note holds the date the copy was kept, which is different on every run, so the text
    // before and after it is compared.
    QVERIFY2(baseNote.startsWith("Only what it changed from the untouched copy kept on ") &&
                 baseNote.endsWith(": " + QDir::toNativeSeparators(kept)),
             qPrintable(baseNote));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(dropShown);
    QCOMPARE(rows, (QStringList{"9 name (conflict) [ ]", "12 name [x]", "12 short name [x]",
                                "30 slot [x]"}));
    QVERIFY2(summary.contains("1 conflict (changed here too, to another value) keeps the game "
                              "file's value unless checked"),
             qPrintable(summary));
    if (how == "drop") {
        QCOMPARE(tabOrder, QStringLiteral("chkImportSlots chkImportShortNames chkImportNames "
                                          "chooseBaseButton dropBaseButton"));
        QCOMPARE(afterDrop,
                 QStringLiteral("Only what it changed from: (no untouched copy chosen)"));
        // Dropping the base gives the same rows as if there had been none, the user's own changes
        // at 4 and 20 among them, and the conflict is a plain checked change again.
        QCOMPARE(rowsAfterDrop, plain);
        QVERIFY(chooseAfterDrop);
        QVERIFY(!dropAfterDrop);
        QCOMPARE(zelmor::test::unpackGameFile(m_game), yourTeams());
        QCOMPARE(status(), QStringLiteral("Import cancelled; nothing was changed."));
        return;
    }
    // Only what the friend changed: 12's name and short name, 30's slot; the conflict keeps
    // yours, and your own changes stay.
    QByteArray expected = yourTeams();
    const QByteArray theirs = theirTeams();
    // The three fields that theirs alone changed, copied from their file over yours. Nothing is
    // copied for team 9, so its name has to be the user's.
    for (const auto &[offset, size] :
         {std::pair{layout::nameOffset(12), 68}, std::pair{layout::shortNameOffset(12), 3},
          std::pair{layout::slotOffset(30), 1}})
        expected.replace(offset, size, theirs.mid(offset, size));
    // A table's name is written as typed text (zeros after it), another game file's field whole.
    if (source == "table")
        QCOMPARE(teamsOf(zelmor::test::unpackGameFile(m_game)), teamsOf(expected));
    else
        QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    QCOMPARE(readFile(kept), keptBytes);
    // Teams 12 and 30; three fields, but two teams.
    QVERIFY2(status().startsWith("Imported: 2 teams changed"), qPrintable(status()));
    QCOMPARE(entriesOf(temporary), QStringList());
}

void TestWindowTables::restoreChecksNothingAndWritesTheRowsChecked()
{
    QVERIFY(writeFile(m_game, wesys_fixture::container(yourTeams())));
    // The kept copy has the game's original teams while the game file has the user's, so the
    // restore has the user's own four changes to offer.
    const QString kept = keepUntouched(gameTeams());
    const QByteArray keptBytes = readFile(kept);
    makeWindow(zelmor::test::realToolPath(), true, true);
    openAndWait();
    auto *restore = child<QAction>("mnuRestoreTeams");
    QVERIFY(restore->isEnabled());

    QStringList rows;
    // Starts as true, like dropShown, although false is expected: if the preview never came, the
    // checks would fail and not pass by chance.
    bool applyAtFirst = true;
    QString baseNote;
    bool dropShown = true;
    QStringList checked;
    bool answered = false;
    QTimer watch;
    whenPreviewShows(&watch, [&](zelmor::ImportPreviewDialog *preview) {
        auto *tree = zelmor::test::namedChild<QTreeWidget>(preview, "importChanges");
        auto *apply = zelmor::test::namedChild<QPushButton>(preview, "applyButton");
        rows = previewRowsOf(tree);
        applyAtFirst = apply->isEnabled();
        baseNote = zelmor::test::namedChild<QLabel>(preview, "importBase")->text();
        dropShown = zelmor::test::namedChild<QPushButton>(preview, "dropBaseButton")->isVisible();
        // Two of the four rows, one name and one slot. The names of 6 and 9 are left unchecked on
        // purpose of the check that follows: they must still be the user's afterwards.
        pressRow(tree, "4 name");
        pressRow(tree, "20 slot");
        checked = previewRowsOf(tree, true);
        QTest::mouseClick(apply, Qt::LeftButton);
        answered = true;
    });
    restore->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    // Every field that differs from the untouched copy, none checked: nothing goes back unasked.
    QCOMPARE(rows, (QStringList{"4 name [ ]", "6 name [ ]", "9 name [ ]", "20 slot [ ]"}));
    // With no row checked there is nothing to write, so Apply cannot be used until the first row
    // is checked.
    QVERIFY(!applyAtFirst);
    // The copy is the source: it is no base of itself.
    QCOMPARE(baseNote, QStringLiteral("Only what it changed from: (no untouched copy chosen)"));
    QVERIFY(!dropShown);
    QCOMPARE(checked, (QStringList{"4 name", "20 slot"}));
    // Exactly the rows checked were put back.
    QByteArray expected = yourTeams();
    const QByteArray untouched = gameTeams();
    // The whole 68 bytes of the name are taken from the kept copy, zeros behind it included, and
    // the single byte of the slot.
    for (const auto &[offset, size] :
         {std::pair{layout::nameOffset(4), 68}, std::pair{layout::slotOffset(20), 1}})
        expected.replace(offset, size, untouched.mid(offset, size));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    QCOMPARE(status(), QStringLiteral("Restored: 2 teams changed; unnamed_1165.bin was replaced."));
    QCOMPARE(readFile(kept), keptBytes);
}

void TestWindowTables::keptCopyEnablesRestoreAndExportOfChanges()
{
    // As in the test of the other menu items, the slow packing is there so that the busy state can
    // be seen after the click at the end.
    makeWindow(writeStandIn({"sleep 1000", "real"}));
    auto *restore = child<QAction>("mnuRestoreTeams");
    auto *exportChanges = child<QAction>("mnuExportChanges");
    QVERIFY(!restore->isEnabled() && !exportChanges->isEnabled());
    openAndWait();
    // Loaded, but no copy kept: disabled, saying why; called all the same, each says so.
    for (QAction *action : {restore, exportChanges}) {
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        QCOMPARE(action->toolTip(),
                 QStringLiteral("No untouched copy of unnamed_1165.bin is kept yet: one is kept "
                                "before the first SAVE, Import or Apply replaces it."));
    }
    m_window->restoreTeams();
    m_window->exportChanges();
    QCOMPARE(m_reports.size(), 2);
    QVERIFY2(m_reports.at(0).contains("is kept yet, so there is nothing to restore from") &&
                 m_reports.at(1).contains("is kept yet, so there is nothing to compare from"),
             qPrintable(m_reports.join('\n')));
    // Both calls end before anything is asked or shown: there is no file to pick and nothing to
    // compare while no copy is kept.
    QVERIFY(m_tableRequests.isEmpty());
    QVERIFY(m_previews.isEmpty());
    m_reports.clear();

    // The copy is made behind the window's back, so the game file is opened again for the actions
    // to take note of it.
    keepUntouched(gameTeams());
    openAndWait();
    for (QAction *action : {restore, exportChanges}) {
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY2(action->toolTip().contains("the untouched copy kept on "),
                 qPrintable(action->toolTip()));
    }
    // As the others: not while the tool is at work.
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    QVERIFY(m_window->workingCopy().isBusy());
    QVERIFY(!restore->isEnabled() && !exportChanges->isEnabled());
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(restore->isEnabled() && exportChanges->isEnabled());
}

void TestWindowTables::exportOfChangesOnly_data()
{
    QTest::addColumn<QString>("how"); // "changes", "none" (the teams as kept), "onto the copy"
    QTest::newRow("only the teams changed, only their fields") << "changes";
    QTest::newRow("nothing changed: nothing written") << "none";
    QTest::newRow("never over the untouched copy") << "onto the copy";
}

void TestWindowTables::exportOfChangesOnly()
{
    QFETCH(QString, how);
    // The user's own work: a name to quote, a letter beyond ASCII, a short name and a slot.
    const QByteArray mine = WorkingCopyBuilder()
                                .name(1, "Quote\"s, comma")
                                .name(2, "Espa\xF1ol")
                                .name(3, "Bell\x07")
                                .name(4, "Caf\xE9, \"Le\"")
                                .shortName(9, "NIN")
                                .slot(20, 50)
                                .name(300, "Three Hundred")
                                .slot(300, 7)
                                .bytes();
    // In the "none" case the game file holds the same teams as the kept copy, so the comparison
    // finds no difference.
    QVERIFY(writeFile(m_game, wesys_fixture::container(how == "none" ? gameTeams() : mine)));
    const QString kept = keepUntouched(gameTeams());
    const QByteArray keptBytes = readFile(kept);
    makeWindow();
    openAndWait();
    const QString folder = m_dir->filePath("game folder");
    // Answering with the kept copy's own path is what a user might do in the file dialog. The
    // export has to refuse it, since the copy would be lost.
    m_table = how == "onto the copy" ? kept : folder + "/changed teams.csv";
    child<QAction>("mnuExportChanges")->trigger();
    // The kept copy is packed and has to be read first, so this export is not over when trigger()
    // returns. isReadingSource() covers that read as it does an import's.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isReadingSource(), 20000);
    QCOMPARE(m_tableRequests.size(), 1);
    const zelmor::TeamFileRequest &request = m_tableRequests.at(0);
    QCOMPARE(request.kind, zelmor::TeamFileRequest::Kind::Export);
    QCOMPARE(request.title, QStringLiteral("Export Only What Changed Since the Untouched Copy"));
    QCOMPARE(request.filters, QStringList{"Team tables (*.csv)"});
    QCOMPARE(request.initialPath, folder + "/changed teams.csv");
    // Compared before the cases part, so it holds for the refused export and for the two others.
    QCOMPARE(readFile(kept), keptBytes);
    if (how == "onto the copy") {
        QCOMPARE(m_reports.size(), 1);
        QVERIFY2(m_reports.at(0).contains("a table of teams cannot go there. Nothing was written"),
                 qPrintable(m_reports.at(0)));
        return;
    }
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    if (how == "none") {
        // An empty table would look like a result, so none is written, although the user has
        // already chosen its name.
        QVERIFY(!QFileInfo::exists(m_table));
        QCOMPARE(status(), QStringLiteral("Nothing to export: no team changed since the untouched "
                                          "copy; changed teams.csv was not written."));
        return;
    }
    // The full export's form (byte order mark, header, quotes, CR LF), the fields that did not
    // change empty.
    QCOMPARE(readFile(m_table), QByteArray("\xEF\xBB\xBF"
                                           "index,name,short,slot\r\n"
                                           "4,\"Caf\xC3\xA9, \"\"Le\"\"\",,\r\n"
                                           "9,,\"NIN\",\r\n"
                                           "20,,,50\r\n"
                                           "300,\"Three Hundred\",,7\r\n"));
    // Teams 4, 9, 20 and 300. Team 300 has two fields changed and still counts once, with a single
    // line in the table.
    QCOMPARE(status(), QStringLiteral("Exported the 4 teams changed since the untouched copy to "
                                      "changed teams.csv."));
    // Applied to a copy of the untouched one, the patch gives the game file's teams.
    const QString copy = m_dir->filePath("copy/unnamed_1165.bin");
    QVERIFY(QDir().mkpath(m_dir->filePath("copy")));
    QVERIFY(writeFile(copy, wesys_fixture::container(gameTeams())));
    const zelmor::test::ProgramRun applied =
        zelmor::test::runProgram(kTeamsProgram, {"apply", copy, m_table});
    QVERIFY2(applied.exitCode == 0, applied.errors.constData());
    // Compared by what the fields read as, since a name that went through a table comes back as
    // text and not as the bytes of its field.
    QCOMPARE(teamsOf(zelmor::test::unpackGameFile(copy)), teamsOf(mine));
}

// Makes the main function, with a QApplication since the tests use widgets. The class has Q_OBJECT
// and is defined in this source file and not in a header, so the code that moc makes for it has to
// be included here, after the class.
QTEST_MAIN(TestWindowTables)
#include "tst_window_tables.moc"
