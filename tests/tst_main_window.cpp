// The real window, driven through its widgets with the real compression tool (or a script around
// it) in a scratch folder. Bytes are checked by unpacking the game file.

#include "game_file_bytes.h"
#include "main_window.h"
#include "named_child.h"
#include "platform.h"
#include "programs.h"
#include "slot_number_cases.h"
#include "team_data_layout.h"
#include "test_files.h"
#include "untouched_copy.h"
#include "wesys_fixture.h"
#include "working_copy_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QtEndian>

using zelmor::MainWindow;
using zelmor::OpenDialogRequest;
using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;
namespace layout = zelmor::layout;

namespace {

// The bytes a Save of the default fixture's team writes: name, zeros to record byte 67, short.
void expectSave(QByteArray &bytes, int team, const QByteArray &name, const QByteArray &shortName)
{
    // Both replacements keep the length of the image, so the offsets of later teams stay right.
    // "Team 3" is 6 bytes, followed by 62 zeros. A name must be at most 68 bytes for the padding
    // to come out right.
    bytes.replace(layout::nameOffset(team), 68, name + QByteArray(68 - name.size(), '\0'));
    // The short name covers as many bytes as it has, without padding: the three bytes of "003"
    // replace three, and what follows them in the record stays.
    bytes.replace(layout::shortNameOffset(team), shortName.size(), shortName);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot whose name ends in
// _data supplies the rows for the slot it is named after. One object serves the whole run, so the
// members below are shared state: init() renews the folder, the game file and the two logs, the
// test makes its window, and cleanup() destroys it. The tests act through the widgets, wait for
// the working copy to be idle, then compare files with an expected image built from m_teams.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controlsTextsAndPlaces_data();
    void controlsTextsAndPlaces();
    void windowMenuAndStatusBar();
    void captionsFitTheirRoom();
    void openDialogIsAskedAsExpected();
    void renameAsAUserDoes();
    void saveKeepsTheUntouchedCopyOrSaysWhyNot_data();
    void saveKeepsTheUntouchedCopyOrSaysWhyNot();
    void relinkThenSave();
    void pendingRelinkIsSaidUntilALoad_data();
    void pendingRelinkIsSaidUntilALoad();
    void chooserCascade();
    void typedChooserTexts_data();
    void typedChooserTexts();
    void typedValues_data();
    void typedValues();
    void buttonsFollowTheState();
    void failingToolIsReportedAndTheEditorGoesOn();
    void focusOrder();
    void fileNamedAtStart();
    void closingDuringAPendingSave();
    void failedReopenEmptiesTheLists_data();
    void failedReopenEmptiesTheLists();

private:
    // The user's data folder while the tests run (the untouched copies go there).
    std::unique_ptr<QTemporaryDir> m_home;
    // Must come before any helper that looks up a child. Tests that need a slow or failing tool
    // pass the path from writeTool() instead of the default.
    void makeWindow(const QString &tool = QString(ZLIB2_TOOL));
    void openAndWait();
    // Needed after a SAVE or an Open before files are compared, because that work goes on after
    // the click has returned.
    void waitUntilIdle();
    // The stand-in tool, running the given pack steps (none: the real tool).
    QString writeTool(const QStringList &packSteps);
    // Goes through the list's own key handling, so the window sees the same selection changes as
    // from a user. The team is the row number, counted from 0.
    void selectTeamByKeys(int team);
    template <typename T> T *child(const char *name) const;

    // Declared before m_window, so it is destroyed after it: the scratch files outlast the window
    // that uses them.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The path that the dialog callback answers with. It is read at the moment of the call, so a
    // test can change it to make the next Open pick another file.
    QString m_game;
    // The unpacked bytes that init() packs into the game file. Tests copy them and patch the copy
    // to get the expected result, and leave this one as it is.
    QByteArray m_teams;
    // What the window asked of the open dialog, in order. No real dialog appears, because the
    // callback answers at once.
    QList<OpenDialogRequest> m_requests;
    // The messages the window reported, in order. Empty means that nothing was refused and nothing
    // failed, which is why most checks begin here.
    QStringList m_reports;
    // Null until makeWindow() and again after cleanup().
    std::unique_ptr<MainWindow> m_window;
};

template <typename T> T *TestMainWindow::child(const char *name) const
{
    // The search starts at the window, so makeWindow() must have run in the same test.
    return zelmor::test::namedChild<T>(m_window.get(), name);
}

void TestMainWindow::initTestCase()
{
    // Every untouched copy that a Save keeps goes to a scratch home, never the user's data folder.
    m_home = zelmor::test::makeScratchDir("TestMainWindow home XXXXXX");
    QVERIFY(m_home->isValid());
    // Has to happen before the folder is asked for below, and before a window can save anything.
    zelmor::test::useScratchDataFolder(m_home->path());
    // Where the copies go: under Qt's test folder (".qttest" in the home on Linux, "qttest" in
    // the profile's local data on Windows).
    const QString folder = zelmor::untouched_copy::folder();
    // A failure here stops the whole run: Qt Test runs no test function when initTestCase() fails,
    // so no copy can land outside the scratch home.
    QVERIFY2(folder.contains("/.qttest/") || folder.contains("/qttest/"), qPrintable(folder));
}

// Runs before each test function, and for a test with data before each row, so a row starts from a
// fresh game file whatever the row before it did.
void TestMainWindow::init()
{
    m_dir = zelmor::test::makeScratchDir("window game XXXXXX");
    QVERIFY(m_dir->isValid());
    // The game file gets a subfolder to itself. The tool goes to "tools" and a second game file to
    // "another", so a listing of "game" shows just what a Save leaves there.
    QDir().mkpath(m_dir->filePath("game"));
    m_game = m_dir->filePath("game/unnamed_1165.bin");
    m_teams = WorkingCopyBuilder().bytes();
    QVERIFY(zelmor::test::writeFile(m_game, wesys_fixture::container(m_teams)));
    // The logs belong to the test object and would otherwise carry messages from one test into the
    // next.
    m_requests.clear();
    m_reports.clear();
}

void TestMainWindow::cleanup()
{
    // There is no window if init() failed or the test stopped before makeWindow(). This runs after
    // failed tests too, so a window left open half way through is closed here.
    if (m_window)
        m_window->close();
    m_window.reset();
}

void TestMainWindow::makeWindow(const QString &tool)
{
    // Both callbacks reach into this object, which outlives the window because cleanup() resets
    // it. They only record and answer, so nothing blocks the test as a modal dialog would.
    m_window = std::make_unique<MainWindow>(
        tool,
        [this](const OpenDialogRequest &request) {
            m_requests.append(request);
            return m_game;
        },
        [this](const QString &message) { m_reports.append(message); });
    m_window->show();
    // Geometry, focus and mouse clicks need a window that is really shown. A failing QVERIFY in a
    // helper returns from the helper alone: the test is marked as failed, but its next lines still
    // run.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QString TestMainWindow::writeTool(const QStringList &packSteps)
{
    const QString tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    // QVERIFY returns without a value and so cannot be used in a function that returns a QString.
    // qFatal ends the run instead, since a test with the wrong steps would prove nothing.
    if (!zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Pack, packSteps))
        qFatal("cannot set the stand-in's steps");
    return tool;
}

void TestMainWindow::waitUntilIdle()
{
    // Events are processed while waiting, which lets the tool's end reach the window. If nothing
    // is running this returns at once, so it must be called after the work has started. The limit
    // is 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
}

void TestMainWindow::openAndWait()
{
    // The callback answers with m_game during trigger(), so the loading is already under way when
    // the wait begins.
    child<QAction>("mnuOpen")->trigger();
    waitUntilIdle();
    // Any message counts as a failure here. Tests that expect Open to fail trigger the action
    // themselves.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(m_window->workingCopy().hasLoadedFile());
}

void TestMainWindow::selectTeamByKeys(int team)
{
    // Home goes to row 0 and each Down moves one row on, so team 5 takes five Downs. The rows on
    // the way are selected too, and the window handles each of them as a change of team.
    auto *list = child<QListWidget>("List1");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < team; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    // Catches a list that is shorter than expected or that did not take the keys.
    QCOMPARE(list->currentRow(), team);
}

void TestMainWindow::controlsTextsAndPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // in pixels, relative to the client area or the frame
    QTest::addColumn<QString>("text");

    // The text column is compared for labels, buttons and line edits. For the list, the tab strip,
    // the frame, the progress bar and the chooser the empty string is a filler that is not
    // checked.
    QTest::newRow("List1") << "List1" << QRect(8, 5, 289, 537) << "";
    QTest::newRow("Label3") << "Label3" << QRect(314, 66, 83, 20) << "Team Name:";
    QTest::newRow("nazivtima") << "nazivtima" << QRect(379, 61, 154, 22) << "";
    QTest::newRow("Label4") << "Label4" << QRect(320, 89, 83, 20) << "Short:";
    QTest::newRow("nazivtima_skraceno") << "nazivtima_skraceno" << QRect(379, 87, 154, 22) << "";
    QTest::newRow("TabStrip1") << "TabStrip1" << QRect(304, 115, 388, 372) << "";
    QTest::newRow("frame_banner") << "frame_banner" << QRect(310, 140, 374, 339) << "";
    QTest::newRow("Command7") << "Command7" << QRect(585, 504, 105, 40) << "SAVE";
    QTest::newRow("puni") << "puni" << QRect(3, 551, 553, 17) << "";
    // From here on the places are relative to frame_banner: Label5 at (15, 32) lies at (325, 172)
    // in the client area, because the frame starts at (310, 140).
    QTest::newRow("Label5") << "Label5" << QRect(15, 32, 90, 21) << "Default slot:";
    QTest::newRow("banner_default") << "banner_default" << QRect(13, 52, 95, 19) << "";
    QTest::newRow("Label6") << "Label6" << QRect(15, 80, 90, 21) << "New slot:";
    QTest::newRow("banner_novo") << "banner_novo" << QRect(13, 96, 117, 21) << "";
    QTest::newRow("brojbannera") << "brojbannera" << QRect(136, 99, 134, 22) << "Banner number: ";
    QTest::newRow("labelslot") << "labelslot" << QRect(12, 130, 352, 20) << "";
    QTest::newRow("cmdbanner") << "cmdbanner" << QRect(13, 162, 67, 25) << "RELINK";
}

void TestMainWindow::controlsTextsAndPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    makeWindow();
    // Looked up as a plain QWidget because the type differs from row to row; the casts below
    // choose how the text is read.
    QWidget *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);
    QVERIFY(widget->isVisible());
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        QCOMPARE(edit->text(), text);
}

void TestMainWindow::windowMenuAndStatusBar()
{
    makeWindow();
    QCOMPARE(m_window->objectName(), QStringLiteral("banner"));
    // Only the two ends of the title are checked, so the part between them can change freely.
    QVERIFY(m_window->windowTitle().startsWith("Zelmor Studio 2009 v1.0 - "));
    QVERIFY(m_window->windowTitle().endsWith(" - PES 2009"));
    QWidget *client = m_window->centralWidget();
    QCOMPARE(client->size(), QSize(701, 571));

    auto *file = child<QMenu>("mnuFile");
    auto *open = child<QAction>("mnuOpen");
    QCOMPARE(file->title(), QStringLiteral("File"));
    QCOMPARE(open->text(), QStringLiteral("Open"));
    // The action is reachable through the menu alone; a shortcut added later would fail here.
    QVERIFY(open->shortcut().isEmpty());
    QCOMPARE(m_window->menuBar()->actions().size(), 1);
    // A native menu bar would leave the window, and the places below it would no longer hold.
    QVERIFY(!m_window->menuBar()->isNativeMenuBar());

    auto *tabs = child<QTabWidget>("TabStrip1");
    QCOMPARE(tabs->count(), 3);
    const QStringList captions{"Basic Options", "Banner Relink", "Chant Relink"};
    const QStringList tips{"Zelmor", "Zelmor2", ""};
    // The third tab has no tool tip, and the empty string checks that too.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tabs->tabText(i), captions.at(i));
        QCOMPARE(tabs->tabToolTip(i), tips.at(i));
    }
    // The frame lies over the tab strip and stays whichever tab is chosen.
    auto *frame = child<QFrame>("frame_banner");
    // Tab 2 is the one furthest from the start. If the frame were a page of the tab widget it
    // would be hidden now.
    tabs->setCurrentIndex(2);
    QVERIFY(frame->isVisible());
    // childAt() gives the topmost child at a point, so this fails if the tab strip covers the
    // frame. The centre is (496, 309), or (186, 169) inside the frame, a spot that none of the
    // controls placed there covers.
    QCOMPARE(client->childAt(frame->geometry().center()), frame);

    // The box takes 64 characters and the record field that expectSave() fills has 68 bytes, so a
    // name with one byte per character leaves at least 4 zeros after it.
    QCOMPARE(child<QLineEdit>("nazivtima")->maxLength(), 64);
    QCOMPARE(child<QLineEdit>("nazivtima_skraceno")->maxLength(), 3);
    auto *progress = child<QProgressBar>("puni");
    QCOMPARE(progress->value(), 0);
    QCOMPARE(progress->minimum(), 0);
    QVERIFY(!progress->isTextVisible());
    auto *chooser = child<QComboBox>("banner_novo");
    QVERIFY(chooser->isEditable());
    // Typed text must not become a new entry, since entry numbers are team numbers: an extra one
    // would break the match with the list. Without a completer, typing does not turn into another
    // entry's text either.
    QCOMPARE(chooser->insertPolicy(), QComboBox::NoInsert);
    QVERIFY(!chooser->completer());

    // Three credit panels of 96 pixels; the bar is docked at the client area's bottom and follows
    // it, while everything else keeps its place.
    auto *bar = child<QStatusBar>("statusbar");
    // 546 + 25 = 571, the height of the client area, so the bar touches the bottom edge.
    QCOMPARE(bar->geometry(), QRect(0, 546, 701, 25));
    QStringList credits;
    // Credit panels are the labels without an object name. A label with a name is passed over, so
    // giving a credit a name would make it drop out of this list.
    for (QLabel *panel : bar->findChildren<QLabel *>()) {
        if (panel->objectName().isEmpty()) {
            QCOMPARE(panel->width(), 96);
            credits << panel->text();
        }
    }
    // The first credit carries the programs' one version.
    QCOMPARE(credits, QStringList({"ZelmorEdit " ZELMOR_VERSION, "Team editor", "PES 2009"}));
    // 80 pixels more make the client area 571 + 80 = 651 high, and the bar moves to 651 - 25 =
    // 626. The progress bar and SAVE must not move with it.
    m_window->resize(m_window->width() + 100, m_window->height() + 80);
    QTRY_COMPARE(bar->geometry(), QRect(0, client->height() - 25, client->width(), 25));
    QCOMPARE(client->height(), 651);
    QCOMPARE(progress->geometry(), QRect(3, 551, 553, 17));
    QCOMPARE(child<QPushButton>("Command7")->geometry(), QRect(585, 504, 105, 40));
    // Never smaller than the form: SAVE stays whole and the credits keep off the list.
    m_window->resize(300, 200);
    // The new size may arrive with later events, hence the repeated comparison; the size below is
    // read after it has settled.
    QTRY_COMPARE(bar->geometry(), QRect(0, client->height() - 25, client->width(), 25));
    QCOMPARE(client->size(), QSize(701, 571));
}

void TestMainWindow::captionsFitTheirRoom()
{
    ZELMOR_SKIP_ON_WINDOWS("under Wine the offscreen platform measures with Wine's stand-in fonts, "
                           "not with those of Windows");
    makeWindow();
    // Every caption fits the room it has at the window's font.
    const QFontMetrics metrics(m_window->font());
    // The controls have fixed places in pixels, so a caption wider than its room would be cut off.
    // A longer caption needs a new width in captionRooms(), and the layout to match.
    for (const MainWindow::CaptionRoom &room : MainWindow::captionRooms())
        QVERIFY2(metrics.horizontalAdvance(room.caption) <= room.width, qPrintable(room.caption));
}

void TestMainWindow::openDialogIsAskedAsExpected()
{
    makeWindow();
    openAndWait();
    // The second Open shows what the window remembers: the first request starts from the bare file
    // name, the next one from the file that was loaded.
    openAndWait();
    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(m_requests.at(0).title, QStringLiteral("Select unnamed_1165.bin"));
    QCOMPARE(m_requests.at(0).filter, QStringLiteral("unnamed_1165.bin (unnamed_1165.bin)"));
    QCOMPARE(m_requests.at(0).initialPath, QStringLiteral("unnamed_1165.bin"));
    QCOMPARE(m_requests.at(1).initialPath, m_game);

    // The team list was filled and the progress bar is back at its start.
    auto *list = child<QListWidget>("List1");
    // Teams are numbered from 0, so 325 entries end with team 324. The chooser has one entry per
    // team in the same order, which is why an entry number can stand for a team below.
    QCOMPARE(list->count(), 325);
    QCOMPARE(list->item(324)->text(), QStringLiteral("Team 324"));
    QCOMPARE(child<QComboBox>("banner_novo")->count(), 325);
    QCOMPARE(child<QProgressBar>("puni")->maximum(), 325);
    // The maximum stays at 325 after loading while the value returns to 0, so the bar looks empty
    // when nothing is running.
    QCOMPARE(child<QProgressBar>("puni")->value(), 0);
}

void TestMainWindow::renameAsAUserDoes()
{
    makeWindow();
    openAndWait();
    selectTeamByKeys(5);
    auto *name = child<QLineEdit>("nazivtima");
    auto *shortName = child<QLineEdit>("nazivtima_skraceno");
    QCOMPARE(name->text(), QStringLiteral("Team 5"));
    QCOMPARE(shortName->text(), QStringLiteral("005"));

    name->setFocus();
    name->selectAll();
    // keyClicks() can type this letter because it is in Latin-1. Letters beyond that need the key
    // events used in typedValues().
    QTest::keyClicks(name, QStringLiteral("\u00C9toile Rouge"));
    shortName->setFocus();
    shortName->selectAll();
    QTest::keyClicks(shortName, QStringLiteral("ETRX")); // the box keeps three
    QCOMPARE(shortName->text(), QStringLiteral("ETR"));
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    // A refusal would be reported during the click itself, so it is looked for before the wait and
    // failures of the tool after it.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    // The click has returned but the Save has not ended. Comparing the game file at this point
    // would read the old one.
    QVERIFY(m_window->workingCopy().isBusy());
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));

    QByteArray expected = m_teams;
    // The escape ends at the "t", which is not a hex digit, so the accented letter is the single
    // byte C9. The name is 12 bytes long and 56 zeros follow it.
    expectSave(expected, 5, "\xC9toile Rouge", "ETR");
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    // Reloaded, with the saved team selected again.
    auto *list = child<QListWidget>("List1");
    // A Save loads the file again and refills the list, which would lose the selection unless the
    // window restored it. The texts below come from that new load and not from what was typed.
    QCOMPARE(list->currentRow(), 5);
    QCOMPARE(list->item(5)->text(), QStringLiteral("\u00C9toile Rouge"));
    QCOMPARE(name->text(), QStringLiteral("\u00C9toile Rouge"));
    QCOMPARE(shortName->text(), QStringLiteral("ETR"));
    QCOMPARE(m_window->table().indeks(), 5);
    QVERIFY(child<QPushButton>("Command7")->isEnabled());
}

void TestMainWindow::saveKeepsTheUntouchedCopyOrSaysWhyNot_data()
{
    QTest::addColumn<bool>("folderUsable");
    QTest::newRow("kept before the first replacement") << true;
    QTest::newRow("the data folder is a file") << false;
}

// The first SAVE of a game file keeps its packed bytes as they were; where they cannot be kept the
// SAVE still goes on, and the window says that no untouched copy was kept.
void TestMainWindow::saveKeepsTheUntouchedCopyOrSaysWhyNot()
{
    QFETCH(bool, folderUsable);
    const QString folder = zelmor::untouched_copy::folder();
    QVERIFY(!folder.isEmpty());
    // The scratch home is shared by the whole run, so copies kept by earlier tests are cleared
    // first.
    QDir(folder).removeRecursively();
    // Runs on every way out, a failed check included, and removes the folder or the file that
    // stands in its place. Left behind, that file would make later Saves report a missing copy.
    const auto restore = qScopeGuard([folder] {
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    });
    if (!folderUsable) {
        // The parent folder must exist before the file can be written. A plain file under the
        // folder's name then makes it impossible to create the folder.
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(zelmor::test::writeFile(folder, "not a folder"));
    }
    // Read before the SAVE, which replaces the game file; afterwards these bytes exist only in the
    // kept copy.
    const QByteArray packed = zelmor::test::readFile(m_game);
    makeWindow();
    openAndWait();
    selectTeamByKeys(2);
    auto *name = child<QLineEdit>("nazivtima");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Kept Town"));
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    waitUntilIdle();

    QByteArray expected = m_teams;
    // Only the name was typed, but a Save writes the short name as well, so its unchanged value is
    // part of the expected bytes.
    expectSave(expected, 2, "Kept Town", "002");
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    if (folderUsable) {
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
        const QString kept = zelmor::untouched_copy::kept(m_game);
        QVERIFY(!kept.isEmpty());
        // The copy must equal the packed file byte for byte. Unpacking both and comparing the
        // contents would miss a copy that had been packed again.
        QCOMPARE(zelmor::test::readFile(kept), packed);
    } else {
        // Exactly one message, though the Save itself succeeded: the game file above already holds
        // the new name. A test that takes any report as a failed Save would be wrong here.
        QCOMPARE(m_reports.size(), 1);
        QVERIFY2(m_reports.at(0).startsWith(QStringLiteral("No untouched copy of ")),
                 qPrintable(m_reports.at(0)));
        QVERIFY(zelmor::untouched_copy::kept(m_game).isEmpty());
    }
    // The status must speak of the saved team in both rows, so the missing copy does not hide that
    // the Save went through.
    const QString said = child<QLabel>("statusMessage")->toolTip();
    QVERIFY2(said.startsWith(QStringLiteral("Saved team 2")), qPrintable(said));
}

void TestMainWindow::relinkThenSave()
{
    makeWindow();
    openAndWait();
    selectTeamByKeys(3);
    auto *chooser = child<QComboBox>("banner_novo");
    chooser->setFocus();
    // Selecting team 3 put the chooser on entry 3, so four Downs lead to entry 7.
    for (int i = 3; i < 7; ++i)
        QTest::keyClick(chooser, Qt::Key_Down);
    QCOMPARE(chooser->currentText(), QString::number(WorkingCopyBuilder::defaultSlot(7)));
    QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
    // RELINK writes the working copy during the click, so no wait is needed before the checks.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    // The status names the slot that was written.
    const QString status = child<QLabel>("statusMessage")->text();
    QVERIFY2(
        status.contains(QStringLiteral("banner slot %1").arg(WorkingCopyBuilder::defaultSlot(7))),
        qPrintable(status));

    // Only the working copy changed; the screen keeps what the last load read.
    QByteArray expected = m_teams;
    // The slot is one byte in the team's record, and it is the only byte of the image that may
    // differ.
    expected[layout::slotOffset(3)] = char(WorkingCopyBuilder::defaultSlot(7));
    QCOMPARE(readFile(m_window->workingCopy().workingCopyPath()), expected);
    // RELINK leaves the game file alone; the change gets there with the next SAVE, which packs the
    // whole working copy.
    QCOMPARE(readFile(m_game), wesys_fixture::container(m_teams));
    QCOMPARE(child<QLineEdit>("banner_default")->text(),
             QString::number(WorkingCopyBuilder::defaultSlot(3)));

    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    // This adds to the image that already has the new slot, so the check proves that SAVE keeps an
    // earlier relink and adds the names to it.
    expectSave(expected, 3, "Team 3", "003");
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    // The field shows what the last load read: still the slot of team 3 before the SAVE, and the
    // new one after it.
    QCOMPARE(child<QLineEdit>("banner_default")->text(),
             QString::number(WorkingCopyBuilder::defaultSlot(7)));
}

void TestMainWindow::pendingRelinkIsSaidUntilALoad_data()
{
    // What the user does with team 3 selected ("relink SLOT" types the slot into the chooser and
    // clicks RELINK), and what the status bar then says of a slot pending for team 3, shown again
    // at the end; empty: nothing pending.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("pending");
    // The slot that team 3 has in the game file, and one that belongs to another team, so that
    // relinking to it is a real change.
    const QString own = QString::number(WorkingCopyBuilder::defaultSlot(3));
    const QString other = QString::number(WorkingCopyBuilder::defaultSlot(7));
    QTest::newRow("relinked, another team, back")
        << QStringList{"relink " + other, "select 5", "select 3"}
        << "Team 3 gets banner slot " + other + " at the next SAVE.";
    // The working copy holds the game file's slot again: SAVE changes no slot.
    QTest::newRow("relinked back to the slot it has")
        << QStringList{"relink " + other, "relink " + own, "select 5", "select 3"} << QString();
    // A Load reads what the working copy holds: the slot is saved, or the file is another.
    QTest::newRow("relinked, saved")
        << QStringList{"relink " + other, "save", "select 5", "select 3"} << QString();
    // SAVE packs the whole working copy, so the slot of team 3 is written even though team 5 is
    // the selected one.
    QTest::newRow("relinked, another team saved")
        << QStringList{"relink " + other, "select 5", "save", "select 3"} << QString();
    QTest::newRow("relinked, another game file opened")
        << QStringList{"relink " + other, "open another", "select 5", "select 3"} << QString();
}

void TestMainWindow::pendingRelinkIsSaidUntilALoad()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, pending);
    makeWindow();
    openAndWait();
    selectTeamByKeys(3);
    auto *status = child<QLabel>("statusMessage");
    for (const QString &step : std::as_const(steps)) {
        // Both "relink " and "select " are 7 characters long, so mid(7) gives the slot or the team
        // number.
        if (step.startsWith("relink ")) {
            auto *chooser = child<QComboBox>("banner_novo")->lineEdit();
            chooser->setFocus();
            chooser->selectAll();
            QTest::keyClicks(chooser, step.mid(7));
            QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);
            QVERIFY2(status->toolTip().contains("now has banner slot " + step.mid(7)),
                     qPrintable(status->toolTip()));
        } else if (step.startsWith("select ")) {
            selectTeamByKeys(step.mid(7).toInt());
        } else if (step == "save") {
            QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
            waitUntilIdle();
            QVERIFY2(status->toolTip().startsWith("Saved team"), qPrintable(status->toolTip()));
        } else {
            // A misspelt step ends up here and fails, instead of being passed over.
            QCOMPARE(step, QStringLiteral("open another"));
            QVERIFY(QDir().mkpath(m_dir->filePath("another")));
            // Must be set before openAndWait(), since the dialog callback returns whatever m_game
            // holds then.
            m_game = m_dir->filePath("another/unnamed_1165.bin");
            QVERIFY(zelmor::test::writeFile(m_game, wesys_fixture::container(m_teams)));
            openAndWait();
        }
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    }
    // The last step selects team 3 again, so this is the message shown for that team and not a
    // leftover from RELINK or SAVE.
    const QString whole = status->toolTip();
    // With nothing pending just the absence of the notice is checked, so the wording of the usual
    // status can change.
    if (pending.isEmpty())
        QVERIFY2(!whole.contains(" gets "), qPrintable(whole));
    else
        QCOMPARE(whole, pending);
}

void TestMainWindow::chooserCascade()
{
    makeWindow();
    openAndWait();
    selectTeamByKeys(3);
    auto *chooser = child<QComboBox>("banner_novo");
    auto *labelslot = child<QLabel>("labelslot");
    auto *number = child<QLabel>("brojbannera");
    auto *name = child<QLineEdit>("nazivtima");
    QCOMPARE(labelslot->text(), QStringLiteral("This is the default slot of: Team 3"));
    QCOMPARE(number->text(), QStringLiteral("Banner number: 3"));

    // Entry 7 picked from the open list.
    chooser->showPopup();
    QAbstractItemView *view = chooser->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex seventh = view->model()->index(7, 0);
    // visualRect() gives a usable place only for a row that is scrolled into view, and the click
    // goes to the viewport because that rectangle is in its coordinates.
    view->scrollTo(seventh);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(seventh).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(labelslot->text(), QStringLiteral("This is the default slot of: Team 7"));
    QCOMPARE(number->text(), QStringLiteral("Banner number: 7"));
    // Picking a slot is not picking a team: the list and the name stay with team 3 while the two
    // labels follow the chooser.
    QCOMPARE(name->text(), QStringLiteral("Team 3"));

    // Typing with the list closed: no entry is reported, whatever the text matches, even when
    // the edit ends with Enter or the focus leaves.
    chooser->lineEdit()->selectAll();
    // The text matches an existing entry, so this would fail if typing selected the entry with the
    // same text.
    QTest::keyClicks(chooser->lineEdit(), "12"); // team 4's slot
    QCOMPARE(labelslot->text(), QString());
    QCOMPARE(number->text(), QStringLiteral("-1"));
    // Enter and the loss of focus are the moments at which an editable combo box may take a
    // matching entry as chosen, so both are tried before the checks are repeated.
    QTest::keyClick(chooser->lineEdit(), Qt::Key_Return);
    name->setFocus();
    QCOMPARE(labelslot->text(), QString());
    QCOMPARE(number->text(), QStringLiteral("-1"));
    QCOMPARE(chooser->currentText(), QStringLiteral("12"));

    // Picking the entry that was current before the typing brings its text back.
    chooser->setFocus();
    // Up and then Down pass through a neighbouring entry. The expected texts are taken from the
    // current index, so they hold wherever the two keys end.
    QTest::keyClick(chooser, Qt::Key_Up);
    QTest::keyClick(chooser, Qt::Key_Down);
    QCOMPARE(number->text(), QStringLiteral("Banner number: %1").arg(chooser->currentIndex()));
    QCOMPARE(chooser->currentText(), chooser->itemText(chooser->currentIndex()));

    // Another team's selection discards unsaved edits and realigns everything.
    name->setText("Unsaved");
    selectTeamByKeys(8);
    selectTeamByKeys(3);
    QCOMPARE(name->text(), QStringLiteral("Team 3"));
    QCOMPARE(chooser->currentIndex(), 3);
    QCOMPARE(labelslot->text(), QStringLiteral("This is the default slot of: Team 3"));
}

void TestMainWindow::typedChooserTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("slot"); // -1: refused
    // The cases come from a shared table, so a case added there is tried in this window as well.
    for (const zelmor::test::SlotNumberCase &row : zelmor::test::slotNumberCases())
        QTest::newRow(row.name) << row.text << row.slot;
}

void TestMainWindow::typedChooserTexts()
{
    QFETCH(QString, typed);
    QFETCH(int, slot);
    makeWindow();
    openAndWait();
    selectTeamByKeys(3);
    auto *edit = child<QComboBox>("banner_novo")->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // Clears the box even for an empty text: typing nothing over the selection would leave the old
    // slot there, and RELINK would accept it.
    QTest::keyClick(edit, Qt::Key_Delete);
    // A Tab key would move the focus: a text with a tab can only be pasted.
    if (typed.contains('\t'))
        edit->insert(typed);
    else
        QTest::keyClicks(edit, typed);
    // The box takes any text as typed; the judging is left to RELINK. Without this check a
    // filtered text could pass for an accepted one.
    QCOMPARE(edit->text(), typed);
    QTest::mouseClick(child<QPushButton>("cmdbanner"), Qt::LeftButton);

    QByteArray expected = m_teams;
    if (slot >= 0) {
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
        // The cast keeps the low 8 bits, so a slot above 127 gives the right byte even where char
        // is signed.
        expected[layout::slotOffset(3)] = char(slot);
    } else {
        QCOMPARE(m_reports.size(), 1);
        // The message quotes the text exactly as typed, spaces and tabs included.
        QVERIFY2(m_reports.at(0).contains('"' + typed + '"'), qPrintable(m_reports.at(0)));
    }
    // Covers both outcomes: one changed byte after an accepted slot, and an untouched image after
    // a refused one.
    QCOMPARE(readFile(m_window->workingCopy().workingCopyPath()), expected);
}

void TestMainWindow::typedValues_data()
{
    // What the user types into a control of team 3, and the button clicked then; what the control
    // shows after the typing; the refusal's words (empty: the click goes through).
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refusal");

    // A field that SAVE does not read takes no typing: a typed slot would look saved.
    QTest::newRow("default slot") << "banner_default"
                                  << "77"
                                  << "Command7"
                                  << QString::number(WorkingCopyBuilder::defaultSlot(3)) << "";
    // Refused, the value's field gets the keys back, to mend it.
    QTest::newRow("name not in Windows-1252")
        << "nazivtima" << QStringLiteral("\u0141\u00F3d\u017A") << "Command7"
        << QStringLiteral("\u0141\u00F3d\u017A")
        << QStringLiteral("The name \"\u0141\u00F3d\u017A\" holds the character \"\u0141\" "
                          "(U+0141)");
    // Said in the words of the grid and zelmor-teams, the nearest spelling too.
    QTest::newRow("name with letters outside Windows-1252, and their nearest spelling")
        << "nazivtima" << QStringLiteral("Be\u015Fikta\u015F JK") << "Command7"
        << QStringLiteral("Be\u015Fikta\u015F JK")
        << QStringLiteral("Replace it and try again. The nearest spelling that it can hold is "
                          "\"Besiktas JK\".");
    QTest::newRow("short name not in Windows-1252")
        << "nazivtima_skraceno" << QStringLiteral("\u0141OD") << "Command7"
        << QStringLiteral("\u0141OD")
        << QStringLiteral("The short name \"\u0141OD\" holds the character \"\u0141\"");
    QTest::newRow("short name with its nearest spelling")
        << "nazivtima_skraceno" << QStringLiteral("BE\u015E") << "Command7"
        << QStringLiteral("BE\u015E")
        << QStringLiteral("The short name \"BE\u015E\" holds the character \"\u015E\" (U+015E), "
                          "which cannot be stored in the game file: it holds Windows-1252 text "
                          "only. Replace it and try again. The nearest spelling that it can hold "
                          "is \"BES\".");
    // A slot takes one byte, which ends at 255, so 300 cannot be stored. The box still shows it,
    // and the refusal comes with the click.
    QTest::newRow("slot out of range") << "banner_novo"
                                       << "300"
                                       << "cmdbanner"
                                       << "300"
                                       << "Pick a slot number in the list under \"New slot:\"";
}

void TestMainWindow::typedValues()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    makeWindow();
    openAndWait();
    // Focus is part of what is checked at the end, and QApplication::focusWidget() is null while
    // no window of the program is active.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    selectTeamByKeys(3);
    auto *target = m_window->findChild<QWidget *>(control);
    QVERIFY(target);
    auto *edit = qobject_cast<QLineEdit *>(target);
    // The chooser is not a line edit itself; its inner one takes the typing, while target stays
    // the chooser for the focus check below.
    if (auto *chooser = qobject_cast<QComboBox *>(target))
        edit = chooser->lineEdit();
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    // Key events with the letters as their text: keyClicks() knows Latin-1 keys only.
    for (const QChar letter : typed)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    // For the default slot this is still the old number after typing 77, which shows that the
    // field is read-only. For the other rows it is the typed text.
    QCOMPARE(edit->text(), shown);
    QTest::mouseClick(m_window->findChild<QPushButton *>(button), Qt::LeftButton);
    // Returns at once after a refusal, because no work was started.
    waitUntilIdle();

    QByteArray expected = m_teams;
    if (refusal.isEmpty()) {
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
        // The slot byte is left as it was in the expected image: the 77 typed into the default
        // slot must not reach the file.
        expectSave(expected, 3, "Team 3", "003");
        QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
        return;
    }
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.at(0).contains(refusal), qPrintable(m_reports.at(0)));
    // A refused value leaves the working copy as it was, with no part of the edit written.
    QCOMPARE(readFile(m_window->workingCopy().workingCopyPath()), expected);
    // Checked first because the next check calls a method on this pointer, and a null one would
    // crash the test. For the chooser the focus may be on its inner line edit, so a descendant
    // counts too.
    QVERIFY(QApplication::focusWidget());
    QVERIFY2(QApplication::focusWidget() == target ||
                 target->isAncestorOf(QApplication::focusWidget()),
             qPrintable(QApplication::focusWidget()->objectName()));
}

void TestMainWindow::buttonsFollowTheState()
{
    // The pause of one second keeps the Save busy long enough for the buttons to be looked at.
    // Only the packing is slowed; the Open before it runs at normal speed.
    makeWindow(writeTool({"sleep 1000", "real"}));
    auto *save = child<QPushButton>("Command7");
    auto *relink = child<QPushButton>("cmdbanner");
    auto *open = child<QAction>("mnuOpen");
    // Before a file is loaded there is nothing to save or relink, so Open is the one way forward.
    QVERIFY(!save->isEnabled() && !relink->isEnabled());
    QVERIFY(open->isEnabled());

    openAndWait();
    QVERIFY(save->isEnabled() && relink->isEnabled() && open->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(m_window->workingCopy().isBusy());
    // All three are off while the tool runs, since a second Save, a relink or an Open would work
    // on a copy that is in use.
    QVERIFY(!save->isEnabled() && !relink->isEnabled() && !open->isEnabled());
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(save->isEnabled() && relink->isEnabled() && open->isEnabled());
}

void TestMainWindow::failingToolIsReportedAndTheEditorGoesOn()
{
    const QString tool = writeTool({"say disk trouble", "exit 1"});
    makeWindow(tool);
    openAndWait();
    selectTeamByKeys(2);
    child<QLineEdit>("nazivtima")->setText("Renamed");
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    waitUntilIdle();
    QCOMPARE(m_reports.size(), 1);
    // The report passes on what the tool printed and names the tool by its path, so a user can
    // tell which program failed.
    QVERIFY2(m_reports.at(0).contains("disk trouble") &&
                 m_reports.at(0).contains(QDir::toNativeSeparators(tool)),
             qPrintable(m_reports.at(0)));
    // The tool failed before anything replaced the game file, so its packed bytes are the same as
    // before.
    QCOMPARE(readFile(m_game), wesys_fixture::container(m_teams));

    // Once the tool works again, the same Save goes through.
    QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Pack, {}));
    m_reports.clear();
    QVERIFY(child<QPushButton>("Command7")->isEnabled());
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QByteArray expected = m_teams;
    // The name was not typed again, so the edit must have survived the failed Save.
    expectSave(expected, 2, "Renamed", "002");
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);

    // A missing game file is reported at Open, naming it.
    QVERIFY(QFile::remove(m_game));
    // Triggered directly because openAndWait() would fail on the message. The report arrives
    // during the call, so there is no wait.
    child<QAction>("mnuOpen")->trigger();
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.at(0).contains(QDir::toNativeSeparators(m_game)),
             qPrintable(m_reports.at(0)));
}

void TestMainWindow::focusOrder()
{
    makeWindow();
    openAndWait();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Changing the order of the fields in the window means changing this list too. The short name
    // comes before the name on purpose here.
    const QStringList order{"List1",     "Command7",       "TabStrip1",   "nazivtima_skraceno",
                            "nazivtima", "banner_default", "banner_novo", "cmdbanner"};
    // The widget that holds the focus for a control of the list (a tab strip's bar, a combo's
    // line edit) counts as the control.
    const auto focused = [this]() -> QString {
        // Climbs from the focused widget to the first ancestor with a name of its own. Names
        // starting with "qt_" are Qt's internal ones, and the window is left out because it would
        // otherwise answer for any unnamed child.
        for (QWidget *widget = QApplication::focusWidget(); widget;
             widget = widget->parentWidget()) {
            const QString name = widget->objectName();
            if (!name.isEmpty() && !name.startsWith("qt_") && widget != m_window.get())
                return name;
        }
        return QString();
    };
    child<QListWidget>("List1")->setFocus();
    QCOMPARE(focused(), order.first());
    for (int i = 1; i < order.size(); ++i) {
        // The key goes to whichever widget has the focus now, so one wrong step shifts all the
        // later ones; the first failure is the one to look at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), order.at(i));
    }
    // The focus already rests on the last control, so the way back starts at the one before it,
    // index 6 of 8.
    for (int i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focused(), order.at(i));
    }
}

void TestMainWindow::closingDuringAPendingSave()
{
    makeWindow(writeTool({"sleep 1000", "real"}));
    openAndWait();
    child<QLineEdit>("nazivtima")->setText("Never saved");
    QTest::mouseClick(child<QPushButton>("Command7"), Qt::LeftButton);
    // Makes sure that the Save really is under way; otherwise closing would prove nothing.
    QVERIFY(m_window->workingCopy().isBusy());
    m_window->close();
    QTest::qWait(300); // anything still queued
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    // Closing gives up the Save: the game file keeps its old bytes, and no message appears in a
    // window that is gone.
    QCOMPARE(readFile(m_game), wesys_fixture::container(m_teams));
    // No temporary or half-written file may stay beside the game file. The tool lies in a separate
    // folder and does not count.
    QCOMPARE(QDir(QFileInfo(m_game).absolutePath()).entryList(QDir::Files),
             QStringList{"unnamed_1165.bin"});
}

void TestMainWindow::fileNamedAtStart()
{
    // What "ZelmorEdit FILE" does: FILE is opened as if it had been picked in the dialog.
    makeWindow();
    m_window->openGameFile(m_game);
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QVERIFY(m_window->workingCopy().hasLoadedFile());
    QCOMPARE(m_window->workingCopy().fileName(), m_game);
    // The dialog callback was not called, so the file came from the argument and not from m_game
    // through the dialog.
    QVERIFY(m_requests.isEmpty());

    const QString missing = m_dir->filePath("elsewhere/unnamed_1165.bin");
    m_window->openGameFile(missing);
    // A missing file is reported during the call, before any unpacking.
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.at(0).contains("does not exist") &&
                 m_reports.at(0).contains(QDir::toNativeSeparators(missing)),
             qPrintable(m_reports.at(0)));
    // The failed attempt leaves the earlier file open, so a SAVE would still go to that one.
    QCOMPARE(m_window->workingCopy().fileName(), m_game);
}

void TestMainWindow::failedReopenEmptiesTheLists_data()
{
    QTest::addColumn<bool>("toolStarts");
    QTest::newRow("unpack fails") << true;
    QTest::newRow("tool cannot start") << false;
}

void TestMainWindow::failedReopenEmptiesTheLists()
{
    // Teams of a file whose working copy is gone must not be offered, nor saved into it.
    QFETCH(bool, toolStarts);
    // Taking away the right to run a file needs file modes, so this row cannot be set up on
    // Windows.
    if (!toolStarts)
        ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoFileModes);
    // Starts out as a working tool so that the first Open succeeds; the tool is spoiled
    // afterwards, between the two Opens.
    const QString tool = writeTool({});
    makeWindow(tool);
    openAndWait();
    QCOMPARE(child<QListWidget>("List1")->count(), 325);
    if (toolStarts)
        QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack, {"exit 1"}));
    else
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner));
    child<QAction>("mnuOpen")->trigger();
    waitUntilIdle();
    // One message for the failed Open, and not a second one for the emptied lists.
    QCOMPARE(m_reports.size(), 1);
    if (!toolStarts) {
        // A tool that never ran left the working copy alone: the file is still open.
        QCOMPARE(child<QListWidget>("List1")->count(), 325);
        QVERIFY(child<QPushButton>("Command7")->isEnabled());
        return;
    }
    // The tool ran and failed, so the working copy can no longer be relied on. List and chooser
    // are emptied together, and both buttons go off with them.
    QCOMPARE(child<QListWidget>("List1")->count(), 0);
    QCOMPARE(child<QComboBox>("banner_novo")->count(), 0);
    QVERIFY(!child<QPushButton>("Command7")->isEnabled());
    QVERIFY(!child<QPushButton>("cmdbanner")->isEnabled());
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code of the class, which has to be compiled here because the class is declared in
// this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
