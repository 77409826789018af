// "Edit Teams..." through the real window: the grid's dialog found by the keyboard, cells typed,
// marked, copied and pasted, the edits taken back, Cancel with changes, the marks of the untouched
// copy, and Apply through the import's Save cycle, checked against what zelmor-teams applies from
// a table of the same changes. Untouched copies go to QStandardPaths' test folder under a scratch
// home, never the user's own.

#include "game_file_bytes.h"
#include "main_window.h"
#include "named_child.h"
#include "programs.h"
#include "team_data_layout.h"
#include "test_files.h"
#include "untouched_copy.h"
#include "wesys_fixture.h"
#include "window/session_end.h"
#include "window/team_grid_dialog.h"
#include "working_copy_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using zelmor::MainWindow;
using zelmor::TeamGridDialog;
using zelmor::tables::TeamGrid;
using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;
using zelmor::test::writeFile;

namespace {

// The build passes the path of zelmor-teams as a macro, which must expand to a quoted string
// literal, as QStringLiteral accepts nothing else.
const QString kTeamsProgram = QStringLiteral(ZELMOR_TEAMS_PROGRAM);

// Returns the builder rather than the bytes, so that a test can chain further changes onto the
// same teams, as the untouched copy test does with name(7, ...) and slot(9, ...). The tests rely
// on these names: "ma" finds teams 1 and 3 and passes over 2, "hazelwick" and "hazelmoor" find one
// team each, and 60 and 61 hold characters that need quotes on the clipboard.
WorkingCopyBuilder gameTeamsBuilder()
{
    // The accented letters are single Windows-1252 bytes. A \x escape takes in every hex digit
    // after it, so the character that follows must not be one: the space after \xF6 keeps "FF" out
    // of the escape.
    return WorkingCopyBuilder()
        .name(1, "M\xE1laga CF")
        .name(2, "Espa\xF1ol")
        .name(3, "Malm\xF6 FF")
        .name(12, "Hazelwick Rovers")
        .name(41, "Hazelmoor Town")
        .name(60, "Real\nBetis")
        .name(61, "\"Los\" Blancos\tB");
}

// The team data that init() packs into the game file. applyWritesWhatATableWrites() builds it a
// second time, as the starting point for zelmor-teams.
QByteArray gameTeams()
{
    return gameTeamsBuilder().bytes();
}

// Sends each key to the widget that has the focus then, as a user's typing goes, the events that
// a key posts handled before the next (an editor closed, the focus moved).
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The focus is looked up for each key, since the key before may have opened an editor or moved
    // to another widget.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QCoreApplication::processEvents();
}

// Sends one character at a time because the first one typed on a cell opens an editor that takes
// the focus. The rest must reach that editor and not the view.
void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCoreApplication::processEvents();
    }
}

} // namespace

// One object serves the whole run. Around each test, and around each row of its _data slot, init()
// makes a new game file and window and cleanup() closes them and removes the untouched copies. A
// test then calls openAndWait(), which loads the file, and openGrid(), which sets m_dialog;
// view(), goTo() and the lookups in the dialog need both to have run. A test that closes the grid
// must set m_dialog back to null before it returns.
class TestWindowGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensFromTheListsMenu();
    void keyboardEditing_data();
    void keyboardEditing();
    void markedCellsHoldApply_data();
    void markedCellsHoldApply();
    void pasteUndoRedo();
    void keysFromFindLandOnTheFirstTeamFound_data();
    void keysFromFindLandOnTheFirstTeamFound();
    void currentCellStaysInViewAfterFind_data();
    void currentCellStaysInViewAfterFind();
    void pasteStartsAtTheSelectionsTopLeft_data();
    void pasteStartsAtTheSelectionsTopLeft();
    void copyAndPasteRoundTrip();
    void marksWhatDiffersFromTheUntouchedCopy_data();
    void marksWhatDiffersFromTheUntouchedCopy();
    void cancelWithChangesAsksOnce_data();
    void cancelWithChangesAsksOnce();
    void applyWritesWhatATableWrites();
    void failedSaveTakesTheChangesBack();
    void outsideWriteWhileOpenIsRefused();
    void endFromOutsideAsksNothing_data();
    void endFromOutsideAsksNothing();

private:
    void makeWindow(const QString &tool);
    void openAndWait();
    TeamGridDialog *openGrid();
    QTableView *view() const;
    // Selects the grid's cell at the row shown and column, as a click does.
    void goTo(int row, int column);
    QString status() const;
    // Looks under the main window. The dialog's own controls are looked up from m_dialog instead.
    template <typename T> T *child(const char *name) const
    {
        return zelmor::test::namedChild<T>(m_window.get(), name);
    }

    // Lives for the whole run, as the data folder set up in initTestCase() lies under it, while
    // m_dir is replaced for each test.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The path that the window's open request is answered with, read when the request comes and
    // not when the window is made.
    QString m_game;
    // Collects what the window would report to the user. Tests check that it is empty, or that it
    // holds exactly the one failure they expect.
    QStringList m_reports;
    std::unique_ptr<MainWindow> m_window;
    // Not owned here. The dialog is deleted some time after it closes, and this pointer does not
    // notice, so tests that close it watch it through a QPointer as well.
    TeamGridDialog *m_dialog = nullptr;
};

// Makes the window with the given pack tool and puts callbacks in place of the file dialog and the
// message box, so that no test waits for a user.
void TestWindowGrid::makeWindow(const QString &tool)
{
    // The assignment below builds the new window before it deletes the old one, so the old one is
    // closed first. This matters when a test calls makeWindow() again after init(), as the failed
    // Save test does.
    if (m_window)
        m_window->close();
    m_window = std::make_unique<MainWindow>(
        tool, [this](const zelmor::OpenDialogRequest &) { return m_game; },
        [this](const QString &message) { m_reports.append(message); });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowGrid::initTestCase()
{
    m_home = zelmor::test::makeScratchDir();
    QVERIFY(m_home->isValid());
    // Test mode puts the data folder under a scratch home (on Windows, in a test folder of the
    // user's profile).
    zelmor::test::useScratchDataFolder(m_home->path());
    // cleanup() deletes this folder with all it holds, so the run must stop here if test mode did
    // not take effect. Qt Test runs no test function once initTestCase() has failed.
    QVERIFY2(zelmor::untouched_copy::folder().contains("qttest/"),
             qPrintable(zelmor::untouched_copy::folder()));
}

void TestWindowGrid::init()
{
    // This folder and the one below it have spaces in their names, so the paths handed to the pack
    // tool and to zelmor-teams contain spaces too.
    m_dir = zelmor::test::makeScratchDir("window grid XXXXXX");
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("Games/PES 2009")));
    m_game = m_dir->filePath("Games/PES 2009/unnamed_1165.bin");
    // The container is the packed form that the window opens; unpackGameFile() gets the team data
    // back out of it.
    QVERIFY(writeFile(m_game, wesys_fixture::container(gameTeams())));
    // The same object runs every test, so what the last one left in the members is cleared here.
    m_reports.clear();
    m_dialog = nullptr;
    makeWindow(zelmor::test::realToolPath());
}

void TestWindowGrid::cleanup()
{
    // A test may end, or fail, with edits still in the grid. Answering yes lets the window close
    // without a question that nobody would answer. It also replaces a callback that refers to the
    // finished test's local variables.
    if (m_dialog)
        m_dialog->setDropConfirmation([](const QString &) { return true; });
    m_window->close();
    m_window.reset();
    // Without this, a copy kept in one test would be found by the next, and the "none kept" row
    // would fail.
    QDir(zelmor::untouched_copy::folder()).removeRecursively();
}

// Loads m_game through the Open action. The load goes on after trigger() returns, so this waits up
// to 20 seconds for the working copy to be idle, then shows any report as the reason for a
// failure.
void TestWindowGrid::openAndWait()
{
    child<QAction>("mnuOpen")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(m_window->workingCopy().hasLoadedFile());
}

// Opens the grid through its action and remembers it in m_dialog. The file must be loaded first,
// as the action is disabled until then. The action returns while the grid is still open, so a test
// goes on driving it from here.
TeamGridDialog *TestWindowGrid::openGrid()
{
    child<QAction>("mnuEditTeams")->trigger();
    m_dialog = m_window->findChild<TeamGridDialog *>();
    // QVERIFY leaves a function with a bare return, which does not compile in one that returns a
    // value, so a missing grid ends the run with qFatal.
    if (!m_dialog)
        qFatal("no grid");
    if (!QTest::qWaitForWindowExposed(m_dialog))
        qFatal("the grid is not shown");
    return m_dialog;
}

QTableView *TestWindowGrid::view() const
{
    return zelmor::test::namedChild<QTableView>(m_dialog, "teamGrid");
}

// Rows are those of the view's model, which Find narrows, while m_dialog->grid() counts by team
// number. With "ma" in Find, goTo(1, ...) goes to team 3, but grid().text(1, ...) still reads team
// 1. With Find empty the two agree.
void TestWindowGrid::goTo(int row, int column)
{
    view()->setFocus();
    view()->setCurrentIndex(view()->model()->index(row, column));
}

// Takes the message from the tool tip; opensFromTheListsMenu() compares the label's text on its
// own to see that the hint is not cut short.
QString TestWindowGrid::status() const
{
    return child<QLabel>("statusMessage")->toolTip();
}

void TestWindowGrid::opensFromTheListsMenu()
{
    // Nothing is loaded yet, so there are no teams to edit and the list has no hint to give.
    QVERIFY(!child<QAction>("mnuEditTeams")->isEnabled());
    auto *list = child<QListWidget>("List1");
    QVERIFY(list->toolTip().isEmpty());
    openAndWait();
    // Once loaded, the status bar and the list's tool tip say where the grid is, drawn whole.
    const QString hint = "325 teams. Right-click the list to edit all, import or export.";
    QCOMPARE(status(), hint);
    QCOMPARE(child<QLabel>("statusMessage")->text(), hint);
    QCOMPARE(list->toolTip(), "Right-click the list to edit all teams, import or export.");
    auto *menu = child<QMenu>("teamTableMenu");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Menu);
    QVERIFY(menu->isVisible());
    // The third item, below Import and Export.
    QTest::keyClick(menu, Qt::Key_Up);
    // With no item highlighted yet, Up goes to the last one, so a single press reaches it.
    QTest::keyClick(menu, Qt::Key_Return);
    // The grid may appear only after events have run, hence the waiting check before m_dialog is
    // set.
    QTRY_VERIFY(m_window->findChild<TeamGridDialog *>());
    m_dialog = m_window->findChild<TeamGridDialog *>();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Edit Teams"));
    // The grid takes the keys at once, on the first team's name.
    QTableView *grid = view();
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, TeamGrid::NameColumn));

    QCOMPARE(grid->model()->rowCount(), 325);
    QStringList headers;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        headers.append(grid->model()->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{"Team", "Name", "Short name", "Slot"}));
    // The first column cannot be edited, which is why the cursor starts in the Name column.
    QVERIFY(!(grid->model()->index(0, 0).flags() & Qt::ItemIsEditable));
    QVERIFY(!zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply")->isEnabled());
    QCOMPARE(zelmor::test::namedChild<QLabel>(m_dialog, "gridChanges")->text(),
             QStringLiteral("No changes"));

    // Tab goes into the grid, on the first team's name.
    auto *find = zelmor::test::namedChild<QLineEdit>(m_dialog, "gridFind");
    QTest::keyClick(find, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, TeamGrid::NameColumn));
    find->setFocus();

    // Typed into Find: the rows of the teams that match; Down goes into the grid, on the first.
    QTest::keyClicks(find, "MALAGA");
    // Find ignores case and accents: "MALAGA" matches "Málaga CF" and nothing else.
    QCOMPARE(grid->model()->rowCount(), 1);
    QTest::keyClick(find, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->currentIndex().data().toString(), QStringLiteral("Málaga CF"));
}

void TestWindowGrid::keyboardEditing_data()
{
    QTest::addColumn<QString>("keys");  // "F2" or "type"
    QTest::addColumn<QString>("first"); // the first letter typed
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected"); // team 5's name afterwards

    QTest::newRow("typed over, Enter") << "type"
                                       << "A" << false << "Ajax";
    // The key that opens the editor must also arrive in it as text when it is not an ASCII letter.
    QTest::newRow("typed over from a letter beyond ASCII") << "type"
                                                           << "É" << false << "Éjax";
    // F2 keeps the text that is there, so "Ajax" typed at its end gives "Team 5Ajax", while typing
    // on the cell replaces "Team 5".
    QTest::newRow("F2 edits in place, Enter") << "F2"
                                              << "A" << false << "Team 5Ajax";
    QTest::newRow("typed over, Escape drops it") << "type"
                                                 << "A" << true << "Team 5";
    QTest::newRow("F2, Escape drops it") << "F2"
                                         << "A" << true << "Team 5";
}

void TestWindowGrid::keyboardEditing()
{
    QFETCH(QString, keys);
    QFETCH(QString, first);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    openAndWait();
    openGrid();
    // Find is empty, so row 5 is team 5.
    goTo(5, TeamGrid::NameColumn);
    if (keys == "F2") {
        QTest::keyClick(view(), Qt::Key_F2);
        // An editor opens with its text selected. End drops the selection, without which the first
        // letter would replace the name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), first + "jax");
    } else {
        // The first letter goes to the view, which opens the editor with it; the others go to
        // whichever widget has the focus by then.
        QTest::keyClicks(view(), first);
        QTest::keyClicks(QApplication::focusWidget(), "jax");
    }
    // Fetched before the closing key, as the editor loses the focus with it. The cast also shows
    // that an editor did open.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), view());
    QCOMPARE(m_dialog->grid().text(5, TeamGrid::NameColumn), expected);
    // Enter moved down; Escape stayed, and left the dialog open.
    QCOMPARE(view()->currentIndex().row(), escape ? 5 : 6);
    QVERIFY(m_dialog->isVisible());
    // A committed cell is one step to undo, and an edit dropped with Escape leaves none.
    QCOMPARE(zelmor::test::namedChild<QUndoStack>(m_dialog, "gridUndo")->count(), escape ? 0 : 1);
}

void TestWindowGrid::markedCellsHoldApply_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("suggestion"); // empty: corrected with Delete

    // Four characters where three fit, so one too many is enough to mark the cell.
    QTest::newRow("short name too long") << int(TeamGrid::ShortColumn) << "ABCD"
                                         << "too long: at most 3 characters fit"
                                         << "";
    QTest::newRow("slot past 255") << int(TeamGrid::SlotColumn) << "300"
                                   << "is not a slot"
                                   << "";
    // Windows-1252 has ó but not Ł, ł or ź. The suggestion therefore changes just the letters that
    // cannot be stored: "ŁKS Łódź" becomes "LKS Lódz", with its ó kept.
    QTest::newRow("a letter outside Windows-1252") << int(TeamGrid::NameColumn) << "ŁKS Łódź"
                                                   << "cannot be stored"
                                                   << "LKS Lódz";
}

void TestWindowGrid::markedCellsHoldApply()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(QString, suggestion);
    openAndWait();
    openGrid();
    auto *apply = zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply");
    auto *line = zelmor::test::namedChild<QLabel>(m_dialog, "gridProblem");
    auto *changes = zelmor::test::namedChild<QLabel>(m_dialog, "gridChanges");
    auto *useSuggestion = zelmor::test::namedChild<QPushButton>(m_dialog, "gridSuggestion");

    // A good change first: Apply may go.
    goTo(9, TeamGrid::NameColumn);
    // This edit stays good to the end, so whenever Apply is off below, the cell in row 10 is the
    // reason.
    view()->model()->setData(view()->currentIndex(), "Nine");
    QVERIFY(apply->isEnabled());
    // Then the bad value, committed with Enter, the cursor moving on.
    goTo(10, column);
    QTest::keyClick(view(), Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter commits even a bad value and moves on to row 11. The value is kept and marked, not
    // refused.
    QTRY_COMPARE(view()->currentIndex().row(), 11);
    QVERIFY(!apply->isEnabled());
    const QModelIndex marked = view()->model()->index(10, column);
    QVERIFY2(marked.data(Qt::ToolTipRole).toString().contains(reason),
             qPrintable(marked.data(Qt::ToolTipRole).toString()));
    // The line under the grid names the marked cell, wherever the cursor is.
    QVERIFY2(line->isVisible() && line->text().startsWith("Team 10, ") &&
                 line->text().contains(reason),
             qPrintable(line->text()));
    // Teams 9 and 10 give the two changes; the marked one is counted among them.
    QCOMPARE(changes->text(), QStringLiteral("2 changes in 2 teams; 1 marked cell to correct "
                                             "before Apply"));
    // Clicked all the same, Apply writes nothing.
    apply->click();
    QVERIFY(m_dialog->isVisible());
    QVERIFY(!m_window->workingCopy().isBusy());

    if (suggestion.isEmpty()) {
        QVERIFY(!useSuggestion->isVisible());
        // Enter left the cursor on row 11, so it has to go back to the marked cell before Delete.
        goTo(10, column);
        QTest::keyClick(view(), Qt::Key_Delete);
    } else {
        QVERIFY2(useSuggestion->isVisible() && useSuggestion->text().contains(suggestion),
                 qPrintable(useSuggestion->text()));
        goTo(10, column);
        // Ctrl+Enter does from the keyboard what the suggestion button offers.
        QTest::keyClick(view(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_dialog->grid().text(10, column), suggestion);
    }
    QVERIFY(apply->isEnabled());
    QVERIFY(!line->isVisible());
    // Taken back, the bad value marks its cell again.
    zelmor::test::namedChild<QUndoStack>(m_dialog, "gridUndo")->undo();
    // A single undo brings the bad value back, so Delete and the suggestion each count as one
    // step, and the marks are worked out again after an undo.
    QVERIFY(!apply->isEnabled());
}

void TestWindowGrid::pasteUndoRedo()
{
    openAndWait();
    openGrid();
    auto *apply = zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply");
    auto *line = zelmor::test::namedChild<QLabel>(m_dialog, "gridProblem");
    // As Excel puts a block on the clipboard: tabs, CR LF, one at the end.
    QApplication::clipboard()->setText("Alpha\tALP\t12\r\nBeta\tBET\t13\r\nGamma\tGAM\t14\r\n");

    // Past the last row: refused whole, with the counts.
    goTo(323, TeamGrid::NameColumn);
    // Rows run from 0 to 324, so from row 323 there is room for two of the three. The whole block
    // is refused, and not its first two rows written.
    QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(line->text().contains("3 rows, but 2 rows fit"), qPrintable(line->text()));
    QCOMPARE(m_dialog->grid().changeCount(), 0);
    QCOMPARE(zelmor::test::namedChild<QUndoStack>(m_dialog, "gridUndo")->count(), 0);

    // Over the rows that Find shows: teams 1 and 3.
    QApplication::clipboard()->setText("Alpha\tALP\t12\r\nBeta\tBET\t13\r\n");
    auto *find = zelmor::test::namedChild<QLineEdit>(m_dialog, "gridFind");
    find->setText("ma");
    // The two rows shown are teams 1 and 3, so the block's second line must skip over team 2,
    // which is hidden.
    QCOMPARE(view()->model()->rowCount(), 2);
    goTo(0, TeamGrid::NameColumn);
    QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(line->text().isEmpty(), qPrintable(line->text()));
    // Two rows of three cells, each different from what the team held, make six changes.
    QCOMPARE(m_dialog->grid().changeSummary(), QStringLiteral("6 changes in 2 teams"));
    QCOMPARE(m_dialog->grid().text(1, TeamGrid::NameColumn), QStringLiteral("Alpha"));
    QCOMPARE(m_dialog->grid().text(3, TeamGrid::SlotColumn), QStringLiteral("13"));
    QVERIFY(apply->isEnabled());

    // Ctrl+C gives the block back as it was pasted.
    view()->selectionModel()->select(
        QItemSelection(view()->model()->index(0, 1), view()->model()->index(1, 3)),
        QItemSelectionModel::ClearAndSelect);
    // The selection covers columns 1 to 3, which are the name, the short name and the slot, in the
    // order of the pasted block.
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Alpha\tALP\t12\r\nBeta\tBET\t13\r\n"));

    // Ctrl+Z takes the whole paste back; Ctrl+Y and Ctrl+Shift+Z do it again.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        // Each pass starts with the paste in place and ends with it done again, so the second pass
        // undoes what the first one redid.
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_dialog->grid().changeCount(), 0);
        QCOMPARE(m_dialog->grid().text(1, TeamGrid::NameColumn), QStringLiteral("Málaga CF"));
        QVERIFY(!apply->isEnabled());
        // The first pass redoes with Ctrl+Y, the second with Ctrl+Shift+Z.
        QTest::keyClick(view(), modifiers == Qt::ControlModifier ? Qt::Key_Y : Qt::Key_Z,
                        modifiers);
        QCOMPARE(m_dialog->grid().changeCount(), 6);
    }
}

void TestWindowGrid::keysFromFindLandOnTheFirstTeamFound_data()
{
    // Qt::Key can be a test data column because Qt registers its own enums with the meta-type
    // system.
    QTest::addColumn<Qt::Key>("into"); // the key that goes from Find into the grid, the last time

    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Down") << Qt::Key_Down;
    QTest::newRow("Tab") << Qt::Key_Tab;
}

void TestWindowGrid::keysFromFindLandOnTheFirstTeamFound()
{
    QFETCH(Qt::Key, into);
    openAndWait();
    openGrid();
    auto *find = zelmor::test::namedChild<QLineEdit>(m_dialog, "gridFind");
    find->setFocus();
    // The user's keys, as they come: a name and a short name for one team found, back to Find,
    // another team found, and its name typed.
    typeKeys("hazelwick");
    // One team matches, so Enter in Find goes to the name of team 12.
    pressKey(Qt::Key_Return);
    typeKeys("Hull City");
    // Tab commits the name and moves to the short name. Team 12 is now called "Hull City" and no
    // longer matches "hazelwick", yet its row must stay for "HUL" to land on it.
    pressKey(Qt::Key_Tab);
    typeKeys("HUL");
    pressKey(Qt::Key_Return);
    // Shift+Tab goes back to Find with its text selected, so the next name replaces "hazelwick"
    // and is not added to it.
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), find);
    typeKeys("hazelmoor");
    // The last cell edited was a short name. The cursor must not stay in that column or on that
    // team, but go to the name of team 41, or the name typed next would land in the wrong cell.
    pressKey(into);
    QCOMPARE(QApplication::focusWidget(), view());
    typeKeys("Leeds United");
    pressKey(Qt::Key_Return);
    QCOMPARE(m_dialog->grid().text(12, TeamGrid::NameColumn), QStringLiteral("Hull City"));
    QCOMPARE(m_dialog->grid().text(12, TeamGrid::ShortColumn), QStringLiteral("HUL"));
    QCOMPARE(m_dialog->grid().text(41, TeamGrid::NameColumn), QStringLiteral("Leeds United"));
    // Two changes in team 12 and one in team 41 show that no key went to another cell.
    QCOMPARE(m_dialog->grid().changeSummary(), QStringLiteral("3 changes in 2 teams"));
}

void TestWindowGrid::currentCellStaysInViewAfterFind_data()
{
    QTest::addColumn<bool>("ctrlF"); // back to Find with Ctrl+F, else with Shift+Tab

    QTest::newRow("Ctrl+F") << true;
    QTest::newRow("Shift+Tab") << false;
}

void TestWindowGrid::currentCellStaysInViewAfterFind()
{
    QFETCH(bool, ctrlF);
    openAndWait();
    openGrid();
    auto *find = zelmor::test::namedChild<QLineEdit>(m_dialog, "gridFind");
    find->setFocus();
    // One team matches, so team 300 is the only row shown and stands at row 0.
    typeKeys("Team 300");
    pressKey(Qt::Key_Return);
    // Leaves the Name column, so the check below can tell a cell that was kept from one set back
    // to the start of the row.
    pressKey(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), view());
    if (ctrlF)
        pressKey(Qt::Key_F, Qt::ControlModifier);
    else
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), find);
    // Ctrl+F selects what Find holds, Shift+Tab too: Backspace clears it.
    pressKey(Qt::Key_Backspace);
    QVERIFY(find->text().isEmpty());
    QCOMPARE(view()->model()->rowCount(), 325);
    // The cell where the next key or paste goes is where it was, and in view.
    const QModelIndex current = view()->currentIndex();
    // The current cell follows the team and not the row number: row 0 of the narrowed view is row
    // 300 once all teams are back.
    QCOMPARE(current, view()->model()->index(300, TeamGrid::ShortColumn));
    // visualRect() is in the viewport's coordinates and lies outside its rectangle for a cell that
    // is scrolled away, so the whole cell must be in view.
    QVERIFY(view()->viewport()->rect().contains(view()->visualRect(current)));
}

void TestWindowGrid::pasteStartsAtTheSelectionsTopLeft_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<Qt::Key>("key"); // pressed twice with Shift

    // Both rows select teams 0 to 2 but leave the current cell at opposite ends: on team 2 after
    // Shift+Down, on team 0 after Shift+Up.
    QTest::newRow("Shift+Down twice from team 0") << 0 << Qt::Key_Down;
    QTest::newRow("Shift+Up twice from team 2") << 2 << Qt::Key_Up;
}

// A paste that began at the current cell would fill teams 2 to 4 in the first data row. Beginning
// at the top left of the selection, both data rows fill teams 0 to 2.
void TestWindowGrid::pasteStartsAtTheSelectionsTopLeft()
{
    QFETCH(int, from);
    QFETCH(Qt::Key, key);
    openAndWait();
    openGrid();
    goTo(from, TeamGrid::NameColumn);
    pressKey(key, Qt::ShiftModifier);
    pressKey(key, Qt::ShiftModifier);
    QApplication::clipboard()->setText("Alpha\r\nBeta\r\nGamma\r\n");
    pressKey(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_dialog->grid().changeSummary(), QStringLiteral("3 changes in 3 teams"));
    QCOMPARE(m_dialog->grid().text(0, TeamGrid::NameColumn), QStringLiteral("Alpha"));
    QCOMPARE(m_dialog->grid().text(1, TeamGrid::NameColumn), QStringLiteral("Beta"));
    QCOMPARE(m_dialog->grid().text(2, TeamGrid::NameColumn), QStringLiteral("Gamma"));
}

void TestWindowGrid::copyAndPasteRoundTrip()
{
    openAndWait();
    openGrid();
    auto *undo = zelmor::test::namedChild<QUndoStack>(m_dialog, "gridUndo");
    // Two names that the game file holds with a line break, a tab and quotes, selected by keys.
    goTo(60, TeamGrid::NameColumn);
    // Shift+Down and Shift+Right stretch the selection to four cells: the names and short names of
    // teams 60 and 61.
    pressKey(Qt::Key_Down, Qt::ShiftModifier);
    pressKey(Qt::Key_Right, Qt::ShiftModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    // A value with a line break, a tab or a quote is put in quotes and its own quotes are doubled,
    // so the name that starts with "Los" begins with three of them. The plain 060 and 061 stay
    // bare.
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("\"Real\nBetis\"\t060\r\n\"\"\"Los\"\" Blancos\tB\"\t061\r\n"));
    // Pasted back on the same cells, it changes nothing.
    pressKey(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_dialog->grid().changeCount(), 0);
    // Values equal to those already there are no edit, so the paste leaves no step to undo either.
    QCOMPARE(undo->count(), 0);

    // A spreadsheet's cell in quotes with a line break: one value in one team, marked.
    QApplication::clipboard()->setText("\"Real\nMadrid\"\r\n");
    goTo(7, TeamGrid::NameColumn);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    // The line break inside the quotes belongs to the value, and the CR LF after them ends the
    // row. Splitting at every line break would have changed teams 7 and 8.
    QCOMPARE(m_dialog->grid().text(7, TeamGrid::NameColumn), QStringLiteral("Real\nMadrid"));
    QCOMPARE(m_dialog->grid().changeSummary(), QStringLiteral("1 change in 1 team"));
    QVERIFY2(m_dialog->grid().problem(7, TeamGrid::NameColumn).contains("control character"),
             qPrintable(m_dialog->grid().problem(7, TeamGrid::NameColumn)));
    QVERIFY(!zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply")->isEnabled());
}

void TestWindowGrid::marksWhatDiffersFromTheUntouchedCopy_data()
{
    QTest::addColumn<bool>("kept");

    QTest::newRow("an untouched copy kept") << true;
    QTest::newRow("none kept") << false;
}

void TestWindowGrid::marksWhatDiffersFromTheUntouchedCopy()
{
    QFETCH(bool, kept);
    if (kept) {
        // Kept as the game file was; then team 7 was renamed.
        QString warning;
        // Must come before the game file is written again below, as it keeps the file as it stands
        // at this moment.
        QVERIFY2(zelmor::untouched_copy::keepBeforeFirstChange(m_game, &warning),
                 qPrintable(warning));
        QVERIFY(writeFile(m_game, wesys_fixture::container(
                                      gameTeamsBuilder().name(7, "Ajax").slot(9, 200).bytes())));
    }
    openAndWait();
    openGrid();
    auto *only = zelmor::test::namedChild<QCheckBox>(m_dialog, "gridOnlyChanged");
    auto *legend = zelmor::test::namedChild<QLabel>(m_dialog, "gridLegend");
    // The grid opens at once, before the untouched copy is read.
    QCOMPARE(view()->model()->rowCount(), 325);
    QVERIFY(!only->isEnabled());
    if (!kept) {
        // That a box stays disabled cannot be polled for, so the grid gets a moment in which a
        // copy found by mistake would enable it.
        QTest::qWait(200);
        QVERIFY(!only->isEnabled());
        QVERIFY2(only->toolTip().startsWith("No untouched copy of ") &&
                     only->toolTip().contains("unnamed_1165.bin"),
                 qPrintable(only->toolTip()));
        QVERIFY(!legend->text().contains("untouched copy"));
        // With nothing to compare against, no cell may claim to differ.
        QVERIFY(!view()->model()->index(7, 1).data(TeamGrid::KeptDiffersRole).toBool());
        return;
    }
    // The box becomes enabled once the untouched copy has been read, so the marks are not looked
    // at before that.
    QTRY_VERIFY_WITH_TIMEOUT(only->isEnabled(), 20000);
    QVERIFY2(legend->text().contains("differs from the untouched copy"),
             qPrintable(legend->text()));
    QStringList marked;
    // Goes through every cell, so a mark too many fails the test as surely as one missing. The
    // order is by team and then by column: the name of team 7, then the slot of team 9.
    for (int team = 0; team < 325; ++team) {
        for (int column = 0; column < TeamGrid::ColumnCount; ++column) {
            const QModelIndex cell = view()->model()->index(team, column);
            if (cell.data(TeamGrid::KeptDiffersRole).toBool())
                marked.append(cell.data(Qt::AccessibleDescriptionRole).toString());
        }
    }
    QCOMPARE(marked, (QStringList{"Differs from the untouched copy, which holds \"Team 7\".",
                                  "Differs from the untouched copy, which holds 27."}));
    // ChangedRole is for edits made in this grid, and there are none yet. Team 7 differs from the
    // untouched copy alone.
    QVERIFY(!view()->model()->index(7, 1).data(TeamGrid::ChangedRole).toBool());

    // "Only changed teams" as assistive technology sets it, then with Find.
    only->toggle();
    // Teams 7 and 9 count as changed although nothing was edited here, because they differ from
    // the untouched copy.
    QCOMPARE(view()->model()->rowCount(), 2);
    auto *find = zelmor::test::namedChild<QLineEdit>(m_dialog, "gridFind");
    find->setText("ajax");
    // Both filters apply together: "ajax" leaves team 7 out of the two, and "malaga" leaves none,
    // as team 1 is not a changed one. Team 1 comes back when the box is cleared.
    QCOMPARE(view()->model()->rowCount(), 1);
    find->setText("malaga");
    QCOMPARE(view()->model()->rowCount(), 0);
    only->toggle();
    QCOMPARE(view()->model()->rowCount(), 1);
}

void TestWindowGrid::cancelWithChangesAsksOnce_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("drop");   // the answer
    QTest::addColumn<QString>("how"); // "escape" or "cancel"

    // No question is expected here, so the grid closes although the answer would have been to keep
    // it.
    QTest::newRow("no changes, Escape") << false << false << "escape";
    QTest::newRow("changes kept, Escape") << true << false << "escape";
    QTest::newRow("changes dropped, Escape") << true << true << "escape";
    QTest::newRow("changes dropped, Cancel") << true << true << "cancel";
}

void TestWindowGrid::cancelWithChangesAsksOnce()
{
    QFETCH(bool, changed);
    QFETCH(bool, drop);
    QFETCH(QString, how);
    openAndWait();
    // Read before the grid opens, to show at the end that neither answer has touched the working
    // copy.
    const QByteArray workingCopy = readFile(m_window->workingCopy().workingCopyPath());
    openGrid();
    QStringList asked;
    // The callback refers to local variables. When the grid stays open it outlives this function,
    // and cleanup() sets another callback before it closes the window.
    m_dialog->setDropConfirmation([&](const QString &question) {
        asked.append(question);
        return drop;
    });
    if (changed) {
        m_dialog->grid().setData(m_dialog->grid().index(7, TeamGrid::NameColumn), "Ajax");
        // 999 is not a slot and would hold Apply back, but it is still an edit to lose, so the
        // question counts it: two changes to two teams.
        m_dialog->grid().setData(m_dialog->grid().index(8, TeamGrid::SlotColumn), "999");
    }
    // Becomes null when the dialog is deleted, which m_dialog would not show.
    QPointer<TeamGridDialog> dialog = m_dialog;
    if (how == "escape") {
        // Puts the focus on the grid with no editor open, so Escape is for the dialog and not for
        // a cell being edited.
        goTo(7, TeamGrid::NameColumn);
        QTest::keyClick(view(), Qt::Key_Escape);
    } else {
        zelmor::test::namedChild<QPushButton>(m_dialog, "gridCancel")->click();
    }
    QCOMPARE(asked.size(), changed ? 1 : 0);
    if (changed)
        QCOMPARE(asked.at(0), QStringLiteral("Drop the 2 changes to 2 teams made here? None "
                                             "of them has been written to the game file."));
    const bool closes = !changed || drop;
    if (closes) {
        // The dialog is deleted after it has closed, once events have run, so this waits. m_dialog
        // is then cleared for cleanup(), which would otherwise use a deleted object.
        QTRY_VERIFY(!dialog);
        m_dialog = nullptr;
    } else {
        QVERIFY(dialog->isVisible());
    }
    QCOMPARE(readFile(m_window->workingCopy().workingCopyPath()), workingCopy);
    QVERIFY(m_reports.isEmpty());
}

// Saves the same changes in two ways, through the grid and through zelmor-teams, and compares the
// team data that results.
void TestWindowGrid::applyWritesWhatATableWrites()
{
    openAndWait();
    // A RELINK not yet saved: shown under the grid, and saved with it.
    child<QListWidget>("List1")->setCurrentRow(20);
    child<QComboBox>("banner_novo")->setEditText("250");
    // The button writes the new slot of team 20 into the working copy, where it waits for a Save.
    QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
    openGrid();
    auto *unsaved = zelmor::test::namedChild<QLabel>(m_dialog, "gridUnsaved");
    QVERIFY2(unsaved->isVisible() && unsaved->text().contains("team 20 slot: 60 → 250"),
             qPrintable(unsaved->text()));
    // The grid starts from the working copy, so 250 is already its value for team 20 and is no
    // change made in the grid.
    QCOMPARE(m_dialog->grid().text(20, TeamGrid::SlotColumn), QStringLiteral("250"));

    // The block has two columns, so the paste sets names and short names and leaves the slots
    // alone. The comma in the first name must be quoted in the table further down.
    QApplication::clipboard()->setText("Ajax, Amsterdam\tAJX\r\nAtlético Madrid\tATM\r\n");
    goTo(7, TeamGrid::NameColumn);
    QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
    m_dialog->grid().setData(m_dialog->grid().index(300, TeamGrid::SlotColumn), "7");
    QPointer<TeamGridDialog> dialog = m_dialog;
    zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply")->click();
    QTRY_VERIFY(!dialog);
    m_dialog = nullptr;
    // The grid can be gone while the Save cycle is still finishing, so the window is waited for
    // separately before its reports are read.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    // The three teams are 7, 8 and 300, the ones changed in the grid. Team 20 is saved along with
    // them but not counted.
    QCOMPARE(status(), QStringLiteral("Saved: 3 teams changed; unnamed_1165.bin was replaced."));
    // The main window's list must show the new name too, without the file being opened again.
    QCOMPARE(child<QListWidget>("List1")->item(8)->text(), QStringLiteral("Atlético Madrid"));

    // zelmor-teams applies the same changes, as a table, to a copy of the game file as it was.
    const QString other = m_dir->filePath("other/unnamed_1165.bin");
    QVERIFY(QDir().mkpath(m_dir->filePath("other")));
    // Starts from the teams as they were before any change, so the table has to carry the slot of
    // team 20 as well. A cell left empty in the table leaves the value as it is.
    QVERIFY(writeFile(other, wesys_fixture::container(gameTeams())));
    const QString table = m_dir->filePath("changes.csv");
    QVERIFY(writeFile(table, "index,name,short,slot\n7,\"Ajax, Amsterdam\",AJX,\n"
                             "8,Atlético Madrid,ATM,\n20,,,250\n300,,,7\n"));
    const zelmor::test::ProgramRun applied =
        zelmor::test::runProgram(kTeamsProgram, {"apply", other, table});
    QVERIFY2(applied.exitCode == 0, applied.errors.constData());
    // The unpacked contents are compared, as the team data is what must match and not how each
    // program packed it.
    QCOMPARE(zelmor::test::unpackGameFile(m_game), zelmor::test::unpackGameFile(other));
}

void TestWindowGrid::failedSaveTakesTheChangesBack()
{
    const QString tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    // The pack step waits, prints a message and fails. The wait keeps the Save running long enough
    // for the checks below to be made in the middle of it.
    QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Pack,
                                          {"sleep 700", "say disk trouble", "exit 1"}));
    // Replaces the window from init(), which uses the real tool.
    makeWindow(tool);
    openAndWait();
    const QString workingCopy = m_window->workingCopy().workingCopyPath();
    // Both files are read before Apply, so that each can be compared byte for byte after the
    // failure.
    const QByteArray held = readFile(workingCopy);
    const QByteArray game = readFile(m_game);
    openGrid();
    m_dialog->grid().setData(m_dialog->grid().index(7, TeamGrid::NameColumn), "Ajax");
    m_dialog->grid().setData(m_dialog->grid().index(9, TeamGrid::ShortColumn), "NIN");
    // Gives the grid the focus before Apply, as the focus must come back to it after the failed
    // Save has enabled it again.
    goTo(7, TeamGrid::NameColumn);
    QPointer<TeamGridDialog> dialog = m_dialog;
    zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply")->click();

    // While the Save runs, the grid stays, and nothing of it can be edited or closed.
    QVERIFY(m_window->workingCopy().isBusy());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isSaving());
    for (const char *name : {"gridFind", "teamGrid", "gridApply", "gridCancel"})
        QVERIFY2(!zelmor::test::namedChild<QWidget>(m_dialog, name)->isEnabled(), name);
    QCOMPARE(zelmor::test::namedChild<QLabel>(m_dialog, "gridChanges")->text(),
             QStringLiteral("Saving..."));
    int asked = 0;
    // Counts the questions and would answer yes, so a question asked by mistake would show both in
    // the count and in a closed grid.
    m_dialog->setDropConfirmation([&asked](const QString &) { return ++asked > 0; });
    // Sent to the dialog, since the view is disabled while the Save runs. Ctrl+Z must not take
    // back an edit that is being saved.
    QTest::keyClick(m_dialog, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(asked, 0);
    QCOMPARE(m_dialog->grid().changeCount(), 2);

    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
    QCOMPARE(m_reports.size(), 1);
    const QString &report = m_reports.at(0);
    QVERIFY2(report.startsWith("Nothing was saved. ") && report.contains("disk trouble") &&
                 report.contains("the grid's changes were taken back out of the working copy") &&
                 report.endsWith("Once this is fixed, press Apply again: the grid keeps its "
                                 "edits."),
             qPrintable(report));
    // The game file was not replaced, and the working copy is back to what it held before Apply
    // wrote the two edits into it.
    QCOMPARE(readFile(m_game), game);
    QCOMPARE(readFile(workingCopy), held);

    // Every edit is still in the grid, which says why, and takes keys again.
    QVERIFY(dialog && dialog->isVisible() && !dialog->isSaving());
    QCOMPARE(m_dialog->grid().changeCount(), 2);
    QCOMPARE(m_dialog->grid().text(7, TeamGrid::NameColumn), QStringLiteral("Ajax"));
    const auto *problem = zelmor::test::namedChild<QLabel>(m_dialog, "gridProblem");
    QVERIFY2(problem->isVisible() && problem->text().contains("disk trouble") &&
                 problem->text().contains("Apply again once this is fixed, or cancel."),
             qPrintable(problem->text()));
    for (const char *name : {"gridFind", "teamGrid", "gridApply", "gridCancel"})
        QVERIFY2(zelmor::test::namedChild<QWidget>(m_dialog, name)->isEnabled(), name);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view()));
    // The steps to undo have outlived the failed Save: one edit goes and comes back, 2 to 1 to 2.
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_dialog->grid().changeCount(), 1);
    QTest::keyClick(view(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(m_dialog->grid().changeCount(), 2);

    // Once the fault is gone, Apply again saves the same edits and closes the grid.
    QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Pack, {"real"}));
    zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    m_dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
    // Still the one report from the first attempt, so the second Save had nothing to complain of.
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(status(), QStringLiteral("Saved: 2 teams changed; unnamed_1165.bin was replaced."));
    // The names are read from the game file itself, not from the grid or the window.
    const QByteArray now = zelmor::test::unpackGameFile(m_game);
    QCOMPARE(zelmor::layout::readName(now, 7), QStringLiteral("Ajax"));
    QCOMPARE(zelmor::layout::readShortName(now, 9), QStringLiteral("NIN"));
    QVERIFY(child<QAction>("mnuEditTeams")->isEnabled());
}

void TestWindowGrid::outsideWriteWhileOpenIsRefused()
{
    openAndWait();
    const QString workingCopy = m_window->workingCopy().workingCopyPath();
    const QByteArray game = readFile(m_game);
    openGrid();
    m_dialog->grid().setData(m_dialog->grid().index(7, TeamGrid::NameColumn), "Ajax");
    // Another program writes into the working copy while the grid is open.
    QByteArray outside = readFile(workingCopy);
    // Five bytes replaced by five keep the file's length and every later offset. Team 100 is not
    // edited in the grid, so a write anywhere in the working copy must be noticed, not just one to
    // the same team.
    outside.replace(zelmor::layout::nameOffset(100), 5, "Other");
    QVERIFY(writeFile(workingCopy, outside));
    QPointer<TeamGridDialog> dialog = m_dialog;
    zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply")->click();
    // The refusal comes inside the click, before a Save is started, so there is nothing to wait
    // for.
    QVERIFY(!m_window->workingCopy().isBusy());
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.at(0).startsWith("The working copy ") &&
                 m_reports.at(0).contains("has changed since the grid of teams was opened: "
                                          "another program wrote to it. Nothing was saved"),
             qPrintable(m_reports.at(0)));
    // Nothing written; the grid keeps its edit.
    QCOMPARE(readFile(workingCopy), outside);
    // Neither file was written: the working copy holds exactly what the other program left there,
    // without the grid's edit.
    QCOMPARE(readFile(m_game), game);
    QVERIFY(dialog && dialog->isVisible() && !dialog->isSaving());
    QCOMPARE(m_dialog->grid().changeCount(), 1);
    // The edit and the button stay as they were, so refusing does not cost the user any typing.
    QVERIFY(zelmor::test::namedChild<QPushButton>(m_dialog, "gridApply")->isEnabled());
}

void TestWindowGrid::endFromOutsideAsksNothing_data()
{
    QTest::addColumn<bool>("asking"); // the grid's question whether to drop its edit is up
    QTest::newRow("the grid with an edit") << false;
    QTest::newRow("the grid's question up") << true;
}

// The window must end without waiting for an answer, whether the grid just holds an edit or is
// already asking about it, and must leave no working copy or lock file behind.
void TestWindowGrid::endFromOutsideAsksNothing()
{
    QFETCH(bool, asking);
    openAndWait();
    const QString workingCopy = m_window->workingCopy().workingCopyPath();
    const QByteArray game = readFile(m_game);
    QVERIFY(QFile::exists(workingCopy));
    openGrid();
    m_dialog->grid().setData(m_dialog->grid().index(7, TeamGrid::NameColumn), "Ajax");
    QPointer<TeamGridDialog> dialog = m_dialog;
    bool questionUp = false;
    // Set before Escape is pressed, because that key press does not return while the question is
    // up. The timer then fires inside the question's own loop.
    QTimer::singleShot(300, this, [&questionUp] {
        // Noted before the close, which takes the question down, so the test can tell that the row
        // it ran was really the one it names.
        questionUp = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
        // What SIGTERM, SIGINT and the session's end call (endWhenAskedFromOutside).
        zelmor::closeWithoutAsking();
    });
    if (asking) {
        // The grid's own question, whose loop runs until the end from outside closes it.
        goTo(7, TeamGrid::NameColumn);
        // No drop confirmation is set in this test, so the grid shows its real message box.
        QTest::keyClick(view(), Qt::Key_Escape);
    }
    // The dialog may go with the window, so from here on it is reached through the QPointer, and
    // cleanup() leaves it alone.
    m_dialog = nullptr;
    // In the row without a question the timer has not fired yet, and it does so during this wait.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 5000);
    QCOMPARE(questionUp, asking);
    // Whether the dialog is already deleted or merely hidden does not matter, as long as it is no
    // longer on the screen.
    QVERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // An end from outside still tidies up as a normal close does, while the unsaved edit is
    // dropped and the game file keeps its bytes.
    QVERIFY(!QFile::exists(workingCopy));
    QVERIFY(!QFile::exists(m_game + ".lock"));
    QCOMPARE(readFile(m_game), game);
    QVERIFY(m_reports.isEmpty());
}

// QTEST_MAIN makes a QApplication, which the widgets need. The moc file is included below because
// a class with Q_OBJECT that is defined in a source file needs its generated code in the same
// unit.
QTEST_MAIN(TestWindowGrid)
#include "tst_window_grid.moc"
