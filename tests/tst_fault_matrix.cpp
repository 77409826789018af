// Faults a user can meet, each row checked for the same three things: the game file is what it
// was, the user is told in words that name the file or the tool, and once the fault is gone the
// same Save (or Open) goes through. The real window and the real tool, behind a stand-in that
// injects the fault.

#include "game_file.h"
#include "game_file_bytes.h"
#include "main_window.h"
#include "platform.h"
#include "programs.h"
#include "team_data_layout.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "working_copy_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

using zelmor::MainWindow;
using zelmor::OpenDialogRequest;
using zelmor::test::readFile;
using zelmor::test::writeFile;

namespace {

// What each fault does to the disk or the tool is in inject(), except for DiskFullDuringCopyBack,
// which faults() sets itself once the tool is running. UnpackFails and GameFileNotAContainer are
// met by Open, the others by Save.
enum class Fault {
    ToolMissing,
    ToolNotExecutable,
    ToolNotAProgram,
    ToolExits1,
    ToolKilled,
    ToolWritesNothing,
    ToolWritesGarbage,
    GameFileReadOnly,
    GameFileDeleted,
    WorkingCopyTruncated,
    WorkingCopyDeleted,
    FolderReadOnly,
    DiskFullDuringCopyBack,
    GameFileHeldOpen,
    UnpackFails,
    GameFileNotAContainer,
};

enum class Action { Save, Open };

// Why a second game file cannot be opened while the first is open.
enum class SecondOpen {
    LockedByAnotherEditor,
    Missing,
    ToolCannotStart,
    UnpackFails,
    LoadFails,
    SameFileByAnotherName,
};

// Which path the user's message must name.
enum class Names { Tool, GameFile, WorkingCopy };

} // namespace

// addColumn and QFETCH carry these types as metatypes. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Names)
Q_DECLARE_METATYPE(SecondOpen)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void faults_data();
    void faults();
    void refusedSecondOpenKeepsTheFirst_data();
    void refusedSecondOpenKeepsTheFirst();

private:
    // Sets the fault up (before the action) or takes it away; false when this machine cannot
    // produce it.
    bool inject(Fault fault, bool on);
    void waitUntilIdle();
    void clickSave();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_game;
    QString m_tool;
    // The unpacked teams put into the first game file; the bytes expected after a Save are built
    // from these.
    QByteArray m_teams;
    QByteArray m_packed;
    // Filled by the window's report callback. Clear it before each action whose messages are
    // checked, or earlier ones are counted again.
    QStringList m_reports;
    // Declared after the members its callbacks use, so it is destroyed before them. A failed check
    // leaves the test early and the window then stays until the next one replaces it.
    std::unique_ptr<MainWindow> m_window;
#ifdef Q_OS_WIN
    HANDLE m_gameHeldOpen = INVALID_HANDLE_VALUE; // as the running game holds it
#else
    // The limit at the start of the run, to which faults() returns after each Save.
    rlimit m_fileSizeLimit = {};
#endif
};

void TestFaultMatrix::initTestCase()
{
#ifndef Q_OS_WIN
    // A file-size limit raises SIGXFSZ; the write's own error is what the editor must handle.
    std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &m_fileSizeLimit), 0);
#endif
}

void TestFaultMatrix::faults_data()
{
    // The column "names" picks the path that the message must contain, and "words" is a fragment
    // of its text; a row passes only if the same message holds both.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Action>("action");
    QTest::addColumn<Names>("names");
    QTest::addColumn<QString>("words");

    QTest::newRow("tool missing") << Fault::ToolMissing << Action::Save << Names::Tool
                                  << "not found or cannot be run";
    QTest::newRow("tool not executable")
        << Fault::ToolNotExecutable << Action::Save << Names::Tool << "cannot be run";
    // A broken download, say: it exists and may run, but the system cannot start it.
    QTest::newRow("tool not a program")
        << Fault::ToolNotAProgram << Action::Save << Names::Tool << "could not be started";
    QTest::newRow("tool exits 1") << Fault::ToolExits1 << Action::Save << Names::Tool
                                  << "exit code 1";
    QTest::newRow("tool killed") << Fault::ToolKilled << Action::Save << Names::Tool
                                 << "stopped abnormally";
    QTest::newRow("tool writes nothing")
        << Fault::ToolWritesNothing << Action::Save << Names::Tool << "without writing";
    // The tool itself does not fail here: its result is turned down when the game file is to be
    // replaced, so the message names the game file.
    QTest::newRow("tool writes garbage")
        << Fault::ToolWritesGarbage << Action::Save << Names::GameFile << "could not be replaced";
    QTest::newRow("game file read-only")
        << Fault::GameFileReadOnly << Action::Save << Names::GameFile << "read-only";
    QTest::newRow("game file deleted")
        << Fault::GameFileDeleted << Action::Save << Names::GameFile << "no longer exists";
    QTest::newRow("working copy truncated")
        << Fault::WorkingCopyTruncated << Action::Save << Names::WorkingCopy
        << "has changed since it was loaded";
    QTest::newRow("working copy deleted")
        << Fault::WorkingCopyDeleted << Action::Save << Names::WorkingCopy << "is gone";
    QTest::newRow("folder read-only")
        << Fault::FolderReadOnly << Action::Save << Names::Tool << "cannot create";
    QTest::newRow("disk full during copy-back") << Fault::DiskFullDuringCopyBack << Action::Save
                                                << Names::GameFile << "could not be replaced";
    QTest::newRow("game file held open by the game")
        << Fault::GameFileHeldOpen << Action::Save << Names::GameFile
        << "close the game, then save again";
    QTest::newRow("unpack fails") << Fault::UnpackFails << Action::Open << Names::Tool
                                  << "exit code 1";
    QTest::newRow("game file not a container")
        << Fault::GameFileNotAContainer << Action::Open << Names::Tool << "not a WESYS container";
}

bool TestFaultMatrix::inject(Fault fault, bool on)
{
    using zelmor::test::ToolStep;
    const auto setSteps = [&](ToolStep direction, const QStringList &steps) {
        return zelmor::test::setStandInSteps(m_tool, direction, on ? steps : QStringList());
    };
    switch (fault) {
    case Fault::ToolMissing:
        return on ? QFile::rename(m_tool, m_tool + ".away")
                  : QFile::rename(m_tool + ".away", m_tool);
    case Fault::ToolNotExecutable:
        return QFile::setPermissions(m_tool,
                                     on ? QFile::ReadOwner | QFile::WriteOwner
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    case Fault::ToolNotAProgram:
        if (on) {
            if (!QFile::rename(m_tool, m_tool + ".away"))
                return false;
            zelmor::test::writeNotAProgram(m_tool);
            return true;
        }
        // The false program has to go first, because QFile::rename does not overwrite an existing
        // file.
        return QFile::remove(m_tool) && QFile::rename(m_tool + ".away", m_tool);
    case Fault::ToolExits1:
        return setSteps(ToolStep::Pack, {"say no room for the output", "exit 1"});
    case Fault::ToolKilled:
        return setSteps(ToolStep::Pack, {"crash"});
    case Fault::ToolWritesNothing:
        return setSteps(ToolStep::Pack, {"exit 0"});
    case Fault::ToolWritesGarbage:
        return setSteps(ToolStep::Pack, {"write garbage"});
    case Fault::UnpackFails:
        return setSteps(ToolStep::Unpack, {"say cannot unpack", "exit 1"});
    case Fault::GameFileReadOnly:
        return QFile::setPermissions(m_game,
                                     on ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
    case Fault::GameFileDeleted:
        return on ? QFile::rename(m_game, m_game + ".away")
                  : QFile::rename(m_game + ".away", m_game);
    case Fault::GameFileNotAContainer:
        // Undoing this writes m_packed back, so the later Open finds the container it should have
        // found at first.
        return writeFile(m_game, on ? QByteArray(70000, 'x') : m_packed);
    case Fault::WorkingCopyTruncated:
        return on ? QFile::resize(m_game + ".unzlib", 1000) : true;
    case Fault::WorkingCopyDeleted:
        return on ? QFile::remove(m_game + ".unzlib") : true;
    case Fault::FolderReadOnly:
        return zelmor::test::setFolderReadOnly(m_folder, on);
    case Fault::DiskFullDuringCopyBack:
        return true; // set while the tool runs, see faults()
    case Fault::GameFileHeldOpen:
#ifdef Q_OS_WIN
        // Read and shared for reading only, as the running game holds its data files.
        if (on) {
            m_gameHeldOpen = ::CreateFileW(reinterpret_cast<const wchar_t *>(m_game.utf16()),
                                           GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
            return m_gameHeldOpen != INVALID_HANDLE_VALUE;
        }
        ::CloseHandle(m_gameHeldOpen);
        m_gameHeldOpen = INVALID_HANDLE_VALUE;
        return true;
#else
        return false;
#endif
    }
    // Each enumerator returns above; only a value outside the enum gets here.
    return false;
}

void TestFaultMatrix::waitUntilIdle()
{
    // The macro runs the event loop while it polls, so the tool and the window can go on. After 20
    // seconds it records a failure and leaves this helper, not necessarily the test that called
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingCopy().isBusy(), 20000);
}

void TestFaultMatrix::clickSave()
{
    // Widgets are found by object name here and in the tests, so these strings must match the
    // names that the window gives them.
    QTest::mouseClick(m_window->findChild<QPushButton *>("Command7"), Qt::LeftButton);
}

// In a Save row the file is opened and edited before the fault is set, so only the Save meets it.
// In an Open row the fault is already there when the file is first opened. Both then compare, take
// the fault away and repeat the action.
void TestFaultMatrix::faults()
{
    QFETCH(Fault, fault);
    QFETCH(Action, action);
    QFETCH(Names, names);
    QFETCH(QString, words);
    if (fault == Fault::ToolNotExecutable)
        ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoFileModes);
    if (fault == Fault::FolderReadOnly)
        ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    if (fault == Fault::DiskFullDuringCopyBack)
        ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoResourceLimits);
#ifndef Q_OS_WIN
    if (fault == Fault::GameFileHeldOpen)
        QSKIP("Linux replaces a file that another program holds open");
#endif

    m_dir = zelmor::test::makeScratchDir("fault matrix XXXXXX");
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath("game");
    QVERIFY(QDir().mkpath(m_folder));
    m_game = m_folder + "/unnamed_1165.bin";
    m_teams = zelmor::test::WorkingCopyBuilder().bytes();
    m_packed = wesys_fixture::container(m_teams);
    QVERIFY(writeFile(m_game, m_packed));
    // The real tool until a row sets a fault's steps.
    m_tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    QVERIFY(inject(Fault::ToolNotExecutable, false));

    m_reports.clear();
    // The callbacks take the place of the file dialog and the message box: one always picks
    // m_game, the other collects the messages, so nothing waits for a user.
    m_window = std::make_unique<MainWindow>(
        m_tool, [this](const OpenDialogRequest &) { return m_game; },
        [this](const QString &message) { m_reports.append(message); });
    m_window->show();
    auto *open = m_window->findChild<QAction *>("mnuOpen");
    auto *name = m_window->findChild<QLineEdit *>("nazivtima");
    // The name is typed only after the wait, when the load is over. No team is picked first: the
    // edit lands in team 0, as the expected bytes further down show.
    const auto openAndEdit = [&] {
        open->trigger();
        waitUntilIdle();
        name->setText("Renamed");
    };
    if (action == Action::Save) {
        openAndEdit();
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    }

    if (!inject(fault, true))
        QSKIP("this machine cannot produce the fault");
    // Read after the fault is set, so it includes what the fault itself did. For
    // GameFileNotAContainer it is the 70000 bytes of x, not m_packed.
    const QByteArray before = readFile(m_game);
    if (action == Action::Save) {
        clickSave();
#ifndef Q_OS_WIN
        if (fault == Fault::DiskFullDuringCopyBack) {
            // The tool has started with the old limit; only the copy-back meets the new one.
            QVERIFY(m_packed.size() > 512);
            // Only the soft limit drops; the hard one stays, so the process may raise the soft one
            // again without privileges. With SIGXFSZ ignored, a write that would begin at byte 512
            // or later fails with an error instead of ending the test.
            const rlimit tight = {512, m_fileSizeLimit.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        }
#endif
        waitUntilIdle();
#ifndef Q_OS_WIN
        // Put back before the checks, since a failed check leaves the test and the 512 byte limit
        // would then hold for the later rows. For the other Save rows this sets the limit already
        // in force.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &m_fileSizeLimit), 0);
#endif
    } else {
        open->trigger();
        waitUntilIdle();
    }

    // 1. The game file is what it was (a deleted one stays away).
    QCOMPARE(readFile(m_game), before);
    // 2. The user is told, naming the file or the tool.
    const QString path = names == Names::Tool       ? m_tool
                         : names == Names::GameFile ? m_game
                                                    : m_game + ".unzlib";
    // Exactly one message: silence fails, and so does the same fault told twice.
    QCOMPARE(m_reports.size(), 1);
    // The message shows paths with the system's own separators, so the path is converted before
    // the search; on Windows the slashes become backslashes.
    QVERIFY2(m_reports.at(0).contains(QDir::toNativeSeparators(path)) &&
                 m_reports.at(0).contains(words),
             qPrintable(m_reports.at(0)));

    // 3. Once the fault is gone, the editor goes on.
    QVERIFY(inject(fault, false));
    m_reports.clear();
    // These rows need an Open first: an Open row has loaded nothing yet, and a damaged or deleted
    // working copy is only made again by unpacking. In the other rows the window still holds the
    // edit, and the same Save is simply clicked again.
    if (action == Action::Open || fault == Fault::WorkingCopyTruncated ||
        fault == Fault::WorkingCopyDeleted)
        openAndEdit();
    if (action == Action::Save) {
        clickSave();
        waitUntilIdle();
        // The name field takes 68 bytes: the 7 letters of "Renamed" and 61 zeros. Everything
        // outside it must come through the Save unchanged.
        QByteArray expected = m_teams;
        expected.replace(zelmor::layout::nameOffset(0), 68,
                         QByteArray("Renamed") + QByteArray(61, '\0'));
        // Compared unpacked, since the same teams can be packed into different bytes.
        QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    } else {
        QVERIFY(m_window->workingCopy().hasLoadedFile());
        // The name was edited but not saved, so the game file must still hold the packed bytes
        // exactly.
        QCOMPARE(readFile(m_game), m_packed);
    }
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    m_window->close();
    m_window.reset();
}

void TestFaultMatrix::refusedSecondOpenKeepsTheFirst_data()
{
    QTest::addColumn<SecondOpen>("fault");
    QTest::addColumn<QString>("words");
    QTest::newRow("locked by another editor")
        << SecondOpen::LockedByAnotherEditor << "is open in another editor";
    QTest::newRow("missing") << SecondOpen::Missing << "does not exist";
    QTest::newRow("tool cannot start")
        << SecondOpen::ToolCannotStart << "not found or cannot be run";
    QTest::newRow("unpack fails") << SecondOpen::UnpackFails << "exit code 1";
    QTest::newRow("load fails") << SecondOpen::LoadFails << "holds 9 bytes, too few";
    QTest::newRow("same file by another name")
        << SecondOpen::SameFileByAnotherName << "is already open in this window";
}

// Opens the first file, spoils the second, records both folders' state, then tries the second and
// compares. The state is recorded after the fault is set, so that only what the refused Open
// changes can show.
void TestFaultMatrix::refusedSecondOpenKeepsTheFirst()
{
    // The first file stays open exactly as it was: its lock, its working copy with an unsaved
    // edit, the teams in the list; the second leaves nothing of ours behind; Save goes on.
    QFETCH(SecondOpen, fault);
    QFETCH(QString, words);
    using zelmor::test::ToolStep;
    m_dir = zelmor::test::makeScratchDir("second open XXXXXX");
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath("first");
    const QString secondFolder = m_dir->filePath("second");
    QVERIFY(QDir().mkpath(m_folder) && QDir().mkpath(secondFolder));
    m_game = m_folder + "/unnamed_1165.bin";
    m_teams = zelmor::test::WorkingCopyBuilder().bytes();
    // Both packed at a level the tool never uses: a repack of the same teams would show.
    QVERIFY(writeFile(m_game, wesys_fixture::fastContainer(m_teams)));
    // Team 0 is named "Second" in this file, so the list shows at once whose teams are loaded. Not
    // const, because one row points it at another name for the first file.
    QString second = secondFolder + "/unnamed_1165.bin";
    QVERIFY(writeFile(second, wesys_fixture::fastContainer(
                                  zelmor::test::WorkingCopyBuilder().name(0, "Second").bytes())));
    m_tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));

    // Captured by reference: assigning it later changes what the next Open picks.
    QString picked = m_game;
    m_reports.clear();
    m_window = std::make_unique<MainWindow>(
        m_tool, [&picked](const OpenDialogRequest &) { return picked; },
        [this](const QString &message) { m_reports.append(message); });
    m_window->show();
    auto *open = m_window->findChild<QAction *>("mnuOpen");
    auto *list = m_window->findChild<QListWidget *>("List1");
    open->trigger();
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QString error;
    // Written straight into the working copy on disk, behind the window. If the refused Open
    // unpacked the first file again, this 77 would be lost.
    QVERIFY(zelmor::layout::writeSlot(m_game + ".unzlib", 2, 77, &error));
    const QByteArray workingCopy = readFile(m_game + ".unzlib");

    // Declared outside the switch so that a lock taken in its case is still held when the second
    // file is opened, and until the test ends.
    zelmor::game_file::Lock otherEditor;
    switch (fault) {
    case SecondOpen::LockedByAnotherEditor:
        QCOMPARE(otherEditor.take(second, &error), zelmor::game_file::Lock::Outcome::Taken);
        break;
    case SecondOpen::Missing:
        QVERIFY(QFile::remove(second));
        break;
    case SecondOpen::ToolCannotStart:
        QVERIFY(QFile::rename(m_tool, m_tool + ".away"));
        break;
    case SecondOpen::UnpackFails:
        // Half an output left behind, as a tool that fails midway leaves it.
        QVERIFY(zelmor::test::setStandInSteps(m_tool, ToolStep::Unpack,
                                              {"write half", "say cannot unpack", "exit 1"}));
        break;
    case SecondOpen::LoadFails:
        QVERIFY(zelmor::test::setStandInSteps(m_tool, ToolStep::Unpack, {"write too short"}));
        break;
    case SecondOpen::SameFileByAnotherName:
#ifdef Q_OS_WIN
        // Windows' names do not tell capitals from small letters.
        second = m_folder + "/UNNAMED_1165.BIN";
#else
        QVERIFY(QFile::remove(second));
        // QFile::link makes a symbolic link here and does not overwrite, hence the removal before
        // it. Reading the second path now gives the first file's bytes.
        QVERIFY(QFile::link(m_game, second));
#endif
        break;
    }
    // Hidden and system entries are listed too, so that a lock file or a partial output cannot go
    // unnoticed. In the locked row the other editor's lock file is already part of this list.
    const QStringList secondBefore =
        QDir(secondFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QByteArray secondBytes = readFile(second);
    // Equal bytes do not prove that a file was left alone; the identity also shows a replacement
    // by an identical one.
    const zelmor::test::FileIdentity secondIdentity = zelmor::test::identityOf(second);
    const QByteArray firstBytes = readFile(m_game);
    const zelmor::test::FileIdentity firstIdentity = zelmor::test::identityOf(m_game);
    picked = second;
    open->trigger();
    waitUntilIdle();

    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.at(0).contains(words), qPrintable(m_reports.at(0)));
    QCOMPARE(m_window->workingCopy().fileName(), m_game);
    QVERIFY(m_window->workingCopy().hasLoadedFile());
    QCOMPARE(list->count(), 325);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Team 0"));
    QCOMPARE(readFile(m_game + ".unzlib"), workingCopy);
    // The window belongs to this same process, yet a second Lock must be told Held; Taken would
    // mean that the refused Open had let the first file's lock go.
    zelmor::game_file::Lock probe;
    QCOMPARE(probe.take(m_game, &error), zelmor::game_file::Lock::Outcome::Held);
    QCOMPARE(QDir(secondFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
             secondBefore);
    // Neither game file was written: not even packed again with the same teams.
    QCOMPARE(readFile(second), secondBytes);
    QCOMPARE(zelmor::test::identityOf(second), secondIdentity);
    QCOMPARE(readFile(m_game), firstBytes);
    QCOMPARE(zelmor::test::identityOf(m_game), firstIdentity);

    // With the fault gone, Save carries the name and the earlier slot edit into the first file.
    if (fault == SecondOpen::ToolCannotStart)
        QVERIFY(QFile::rename(m_tool + ".away", m_tool));
    // Done for all rows; where no steps were set, there is nothing to empty.
    QVERIFY(zelmor::test::setStandInSteps(m_tool, ToolStep::Unpack, {}));
    m_reports.clear();
    m_window->findChild<QLineEdit *>("nazivtima")->setText("Renamed");
    clickSave();
    waitUntilIdle();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
    QByteArray expected = m_teams;
    expected.replace(zelmor::layout::nameOffset(0), 68,
                     QByteArray("Renamed") + QByteArray(61, '\0'));
    // Slot 2 gets the 77 written before the refused Open. It comes from the working copy and the
    // name from the window, so the Save has to bring both together.
    expected[zelmor::layout::slotOffset(2)] = char(77);
    QCOMPARE(zelmor::test::unpackGameFile(m_game), expected);
    m_window->close();
    m_window.reset();
}

// The window's widgets need a full QApplication, which the guiless main used for tests without a
// window does not create.
QTEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
