#include "game_file.h"
#include "game_file_bytes.h"
#include "platform.h"
#include "platform/file_replace.h"
#include "programs.h"
#include "team_data_layout.h"
#include "team_table.h"
#include "test_files.h"
#include "untouched_copy.h"
#include "wesys_fixture.h"
#include "working_copy.h"
#include "working_copy_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using zelmor::OpenDialogRequest;
using zelmor::TeamTable;
using zelmor::WorkingCopy;
using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;

// Qt Test runs the private slots in the order declared here and calls init() before each one, and
// before each row of a data-driven one. A slot ending in _data supplies the rows for the slot of
// the same name without the ending.
class TestWorkingCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openDialogAndNames();
    void toolGetsBareNamesInTheGameFolder();
    void followUpWaitsForTheTimer();
    void saveKeepsTheUntouchedCopyOrSaysWhyNot();
    void signalsArriveInOrderAndBusyLastsToTheEnd();
    void toolThatCannotStartEndsTheRun();
    void floodedErrorOutputKeepsOnlyItsTail();
    void twoEditorsOnOneFile();
    void gameFileGoneBeforeCopyBack();
    void cancelledOrMissingPickChangesNothing_data();
    void cancelledOrMissingPickChangesNothing();
    void missingToolIsReportedAtOnce();
    void openLoadsAndSaveCopiesBackWithTheRealTool();
    void failedUnpackLoadsNothing_data();
    void failedUnpackLoadsNothing();
    void copyBackFaultsLeaveTheGameFile_data();
    void copyBackFaultsLeaveTheGameFile();
    void savedGameFileKeepsItsLinkAndMode_data();
    void savedGameFileKeepsItsLinkAndMode();
    void lockThatCannotBeWritten();
    void cleanUpThatCannotDeleteItsFile();
    void cleanUpNamesTheToolsLeftover();
    void temporaryFileGoesWhenTheRenameFails();
    void replacementOfAVanishedFileIsReadable();
    void readOnlyGameFileIsNotReplaced();
    void slowToolIsReadOnlyAfterItEnds();
    void busyRefusesEverything();
    void closingDuringCopyBackDropsIt();
    void secondOpenTakesTheFirstsPlace();
    void closingWhileASecondFileUnpacks();
    void secondOpenTellsWhatItCouldNotDelete();
    void lockHolderIsNamed_data();
    void lockHolderIsNamed();

private:
    // The stand-in tool, which runs on every platform, with steps for each direction (none: the
    // real tool).
    QString writeStandIn(const QStringList &pack, const QStringList &unpack = {});
    // An empty folder means "game" inside the scratch folder. Tests that need two game files at
    // once pass different folders, since the file name is the same each time.
    QString writeGameFile(const QByteArray &bytes, const QString &folder = QString());
    // Stands in for the file dialog: open() gets this path without anyone being asked. An empty
    // path plays a cancelled dialog.
    static WorkingCopy::FilePicker picker(const QString &path);
    // The fixture after a Save of "Edited" as team 0's name.
    static QByteArray editedTeams();
    // Runs the event loop until the copy is idle, whether the run succeeded or not. A timeout is
    // recorded as a failure but returns from this helper alone, so the calling test goes on to its
    // next line.
    static void waitUntilIdle(const WorkingCopy &copy);
    // Opens game and waits for its load; false, with the reason logged, when either fails.
    static bool openAndLoad(WorkingCopy &copy, const QString &game);

    // Replaced in init(), which deletes the folder of the test before it, so no test finds
    // another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The fixture's teams, unpacked: what a working copy holds right after a good unpack.
    QByteArray m_teams;
    // The same teams packed. It equals what writeGameFile(m_teams) puts on disk, so comparing the
    // game file with it shows that a failed or dropped Save changed nothing.
    QByteArray m_game;
};

// Builds the state that each test starts from. The slot's name is the one Qt Test looks for.
void TestWorkingCopy::init()
{
    // A space in the folder shows any argument that goes through a shell or gets split.
    m_dir = zelmor::test::makeScratchDir("zelmor game XXXXXX");
    // A failure here makes Qt Test pass over the test itself, so tests use m_dir without checking
    // it again.
    QVERIFY(m_dir->isValid());
    m_teams = WorkingCopyBuilder().bytes();
    m_game = wesys_fixture::container(m_teams);
}

QString TestWorkingCopy::writeStandIn(const QStringList &pack, const QStringList &unpack)
{
    using zelmor::test::ToolStep;
    // The tool has a folder of its own beside the game files' folders, so listing a game folder
    // for leftovers does not find it.
    const QString tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    // qFatal rather than QVERIFY: the check macros return without a value, which a function
    // returning QString cannot do.
    if (!zelmor::test::setStandInSteps(tool, ToolStep::Pack, pack) ||
        !zelmor::test::setStandInSteps(tool, ToolStep::Unpack, unpack))
        qFatal("cannot set the stand-in's steps");
    return tool;
}

// Writes the game file: bytes packed into a container.
QString TestWorkingCopy::writeGameFile(const QByteArray &bytes, const QString &folder)
{
    // Parentheses aside, every caller gets an absolute path below m_dir, either the default folder
    // or the one it built itself.
    const QString dir = folder.isEmpty() ? m_dir->filePath("game") : folder;
    QDir().mkpath(dir);
    // The name is fixed because the dialog's filter and the messages under test both speak of
    // unnamed_1165.bin.
    const QString path = dir + "/unnamed_1165.bin";
    if (!zelmor::test::writeFile(path, wesys_fixture::container(bytes)))
        qFatal("cannot write the game file");
    return path;
}

// Gives the bytes that a working copy must hold after writeTeamNames() set team 0 to "Edited" with
// its default short name. Tests compare both the working copy and the unpacked game file with it.
QByteArray TestWorkingCopy::editedTeams()
{
    QByteArray bytes = WorkingCopyBuilder().bytes();
    // The name field is 68 bytes: 6 for "Edited" and 62 zeros. Replacing 68 bytes by 68 keeps the
    // length, so the offsets of all later fields stay right.
    bytes.replace(zelmor::layout::nameOffset(0), 68, QByteArray("Edited") + QByteArray(62, '\0'));
    return bytes;
}

WorkingCopy::FilePicker TestWorkingCopy::picker(const QString &path)
{
    // The lambda holds its own copy of the path, so it stays valid after picker() returns. The
    // request is ignored; openDialogAndNames() checks that part.
    return [path](const OpenDialogRequest &) { return path; };
}

bool TestWorkingCopy::openAndLoad(WorkingCopy &copy, const QString &game)
{
    // Created before open(), so that a loaded() signal cannot slip by before anyone counts it.
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QString error;
    if (!copy.open(picker(game), &error)) {
        qWarning("open failed: %s", qPrintable(error));
        return false;
    }
    // wait() runs the event loop, without which the run would not go on. It gives false when 20
    // seconds pass with no loaded(), which is how a failed unpack ends here.
    return loaded.wait(20000);
}

void TestWorkingCopy::waitUntilIdle(const WorkingCopy &copy)
{
    // Keeps handling events while it polls, since the tool's end and the timers are delivered
    // through the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!copy.isBusy(), 20000);
}

// Pins the texts and names that the user and the tool see, first with nothing opened, then after a
// good open, then after a failed one.
void TestWorkingCopy::openDialogAndNames()
{
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    // Before a first pick there is no path to suggest, so the dialog starts from the bare file
    // name.
    OpenDialogRequest request = copy.openDialogRequest();
    QCOMPARE(request.title, QStringLiteral("Select unnamed_1165.bin"));
    QCOMPARE(request.filter, QStringLiteral("unnamed_1165.bin (unnamed_1165.bin)"));
    QCOMPARE(request.initialPath, QStringLiteral("unnamed_1165.bin"));
    QCOMPARE(copy.satOtvori().objectName(), QStringLiteral("sat_otvori"));
    QCOMPARE(copy.sat().objectName(), QStringLiteral("sat"));
    // The interval is the delay that followUpWaitsForTheTimer() measures, so the two tests have to
    // change together.
    QCOMPARE(copy.sat().interval(), 100);
    QVERIFY(copy.sat().isSingleShot() && copy.satOtvori().isSingleShot());

    const QString game = writeGameFile(m_teams);
    QString error;
    QVERIFY2(copy.open(picker(game), &error), qPrintable(error));
    waitUntilIdle(copy);
    QCOMPARE(copy.fileName(), game);
    QCOMPARE(copy.fileTitle(), QStringLiteral("unnamed_1165.bin"));
    // Each stage adds an ending to the game file's full path: unnamed_1165.bin unpacks to
    // unnamed_1165.bin.unzlib, which packs to unnamed_1165.bin.unzlib.zlib.
    QCOMPARE(copy.workingCopyPath(), game + ".unzlib");
    QCOMPARE(copy.compressedResultPath(), game + ".unzlib.zlib");
    QCOMPARE(copy.openDialogRequest().initialPath, game);
    // The name chosen last, also when it could not be opened.
    const QString missing = m_dir->filePath("elsewhere/unnamed_1165.bin");
    // The failed pick is remembered for the next dialog, while fileName() goes on naming the file
    // that is really open. The two values must stay separate.
    QVERIFY(!copy.open(picker(missing), &error));
    QCOMPARE(copy.openDialogRequest().initialPath, missing);
    QCOMPARE(copy.fileName(), game);
}

void TestWorkingCopy::toolGetsBareNamesInTheGameFolder()
{
    // The tool is told bare names and runs in the game file's folder; it records what it got.
    const QString records = m_dir->filePath("records");
    QVERIFY(QDir().mkpath(records));
    TeamTable table;
    // "record" writes down how the tool was called and "real" then does the work, so the run
    // succeeds and the copy-back can follow the open.
    WorkingCopy copy(table, writeStandIn({"record pack " + records, "real"},
                                         {"record unpack " + records, "real"}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QString error;
    QVERIFY(openAndLoad(copy, game));
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    // This is the second loaded(): after a good copy-back the file is loaded again. The spy also
    // saw the first one, but wait() asks for a new signal.
    QVERIFY(loaded.wait(20000));
    // Links are resolved, because a process sees its working folder by its real path, and the
    // system's temporary folder may itself be reached through a link.
    const QString folder = QFileInfo(QFileInfo(game).absolutePath()).canonicalFilePath();
    QStringList runs;
    for (const QString &name : QDir(records).entryList({"run.*.started"}, QDir::Files))
        runs.append(QString::fromUtf8(readFile(records + "/" + name)));
    // The record files are listed in no useful order, so the texts are sorted. "copy=pack" comes
    // before "copy=unpack", the reverse of the order in which the runs took place.
    runs.sort();
    // Comparing the whole list also proves that there was one run in each direction and no more.
    // Packing takes the working copy's name alone; unpacking takes the game file's name and then
    // -d.
    QCOMPARE(
        runs,
        QStringList({"copy=pack\ncwd=" + folder + "\nargc=1\narg=unnamed_1165.bin.unzlib\n",
                     "copy=unpack\ncwd=" + folder + "\nargc=2\narg=unnamed_1165.bin\narg=-d\n"}));
}

void TestWorkingCopy::followUpWaitsForTheTimer()
{
    // Even a tool that ends at once is followed up no earlier than the timer's 100 ms.
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QString error;
    QElapsedTimer clock;
    // Started before the open, so the measured time also covers starting the tool. That is
    // harmless for a lower bound, but an upper bound could not be checked this way.
    clock.start();
    QVERIFY(openAndLoad(copy, game));
    QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed())));
    // Restarted so that the copy-back has to reach 100 ms by itself, without the time that the
    // open took.
    clock.restart();
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed())));
}

// Saves twice, the first time with the data folder made unusable where the platform allows it, and
// follows what keepWarning() and the kept copy say after each.
void TestWorkingCopy::saveKeepsTheUntouchedCopyOrSaysWhyNot()
{
    // The first Save keeps the game file as it was; where no copy can be kept (the data folder
    // under a file), the Save still replaces the game file, and keepWarning() says why not.
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    const QByteArray before = readFile(game);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy copiedBack(&copy, &WorkingCopy::copiedBack);
    QString error;
    QVERIFY(openAndLoad(copy, game));
    // An edit, so that the game file after the first Save is not the one before it.
    QByteArray edited = zelmor::test::readFile(copy.workingCopyPath());
    // One changed byte, the slot of team 3, is enough for the packed file to differ, and the file
    // keeps its length.
    edited[zelmor::layout::slotOffset(3)] = char(99);
    QVERIFY(zelmor::test::writeFile(copy.workingCopyPath(), edited));
    // The environment belongs to the whole process, so the old value is saved here for later tests
    // and for the second Save.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString blocker = m_dir->filePath("not a folder");
    if (!zelmor::test::kOnWindows) {
        QVERIFY(zelmor::test::writeFile(blocker, "a file"));
        // A folder cannot be made below a plain file, so the attempt to keep a copy has to fail
        // without any change of permissions.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    }
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    // Put back before the second Save, which is expected to find a usable data folder.
    qputenv("XDG_DATA_HOME", dataHome);
    // The failure to keep a copy must not stop the Save itself: the game file was still replaced
    // once.
    QCOMPARE(copiedBack.size(), 1);
    if (!zelmor::test::kOnWindows)
        QVERIFY2(copy.keepWarning().startsWith("No untouched copy of " +
                                               QDir::toNativeSeparators(game) + " could be kept: "),
                 qPrintable(copy.keepWarning()));
    // The next Save keeps it, as the game file is then, and says nothing.
    const QByteArray afterFirst = readFile(game);
    // Makes the last comparison meaningful: were both states equal, it could not tell which of
    // them had been kept.
    QVERIFY(afterFirst != before);
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(copiedBack.size(), 2);
    QCOMPARE(copy.keepWarning(), QString());
    const QString kept = zelmor::untouched_copy::kept(game);
    QVERIFY(!kept.isEmpty());
    // On Windows nothing blocked the first Save, so it kept the file as it was before any Save,
    // and the second left that copy alone. Elsewhere the second Save is the first that can keep
    // one, and by then the game file holds the edit.
    QCOMPARE(readFile(kept), zelmor::test::kOnWindows ? before : afterFirst);
}

// Records the signals of an open and of a copy-back in one list, so that their order across
// different signals is checked, which separate spies could not show.
void TestWorkingCopy::signalsArriveInOrderAndBusyLastsToTheEnd()
{
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    QStringList events;
    connect(&copy, &WorkingCopy::busyChanged, this,
            [&events](bool busy) { events << (busy ? "busy" : "idle"); });
    connect(&copy, &WorkingCopy::copiedBack, this, [&] {
        events << "copiedBack";
        // A check inside a lambda returns from the lambda alone, yet Qt Test still records the
        // failure against the running test.
        QVERIFY(copy.isBusy());
    });
    connect(&copy, &WorkingCopy::loaded, this, [&] {
        events << "loaded";
        // A handler of the step's signals cannot start a new run in the middle of the step.
        QString refused;
        QVERIFY(copy.isBusy());
        // Called from inside loaded(), while the step that emitted it is still under way. Were it
        // accepted, a second "busy" would also turn up in the list compared below.
        QVERIFY(!copy.startCopyBack(&refused));
    });
    QString error;
    QVERIFY2(copy.open(picker(game), &error), qPrintable(error));
    // "idle" comes last: busy ends after the load has been announced, so a listener that waits for
    // idle finds the file loaded.
    QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"busy", "loaded", "idle"}), 20000);
    QVERIFY(copy.hasLoadedFile());
    // Emptied so that the second list holds the copy-back's signals alone.
    events.clear();
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"busy", "copiedBack", "loaded", "idle"}), 20000);
}

// Uses up the process's file descriptors, tries to open a file, gives the descriptors back and
// expects a clear message and a usable editor.
void TestWorkingCopy::toolThatCannotStartEndsTheRun()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoResourceLimits);
#ifndef Q_OS_WIN
    // With no file descriptors left, QProcess fails to start from inside start() itself.
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QString error;
    // Opened once first: its lock file, held open, is in place before the descriptors run out.
    QVERIFY(openAndLoad(copy, game));
    // Created after the first open, so it counts the changes of the failing run alone.
    QSignalSpy busy(&copy, &WorkingCopy::busyChanged);

    rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // At most 256 descriptors keep the loop below short: a limit of 1024 becomes 256, while one of
    // 200 stays. The hard limit is left as it was, so the soft one may be raised again afterwards.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    QList<int> held;
    // Opens until the system refuses, whatever number was already in use. O_CLOEXEC keeps these
    // descriptors out of a child process.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        held.append(fd);
    // The result is stored and checked further down. A failing check here would return with the
    // descriptors still used up and the limit still low, and later tests would fail with it.
    const bool started = copy.open(picker(game), &error);
    for (int fd : held)
        ::close(fd);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    // The failure may come back from open() itself or later through failed(). Both ways must end
    // with the same message and an idle copy, so error is filled from the signal when open()
    // returned true.
    if (started) {
        QVERIFY(failed.wait(20000));
        error = failed.at(0).at(0).toString();
        QTRY_VERIFY_WITH_TIMEOUT(!copy.isBusy(), 20000);
        // One change to busy and one back: a run that was announced is also ended.
        QCOMPARE(busy.count(), 2);
    }
    QVERIFY2(error.contains("could not be started"), qPrintable(error));
    QVERIFY(!copy.isBusy());
    // The editor goes on: the next open works.
    QVERIFY(openAndLoad(copy, game));
#endif
}

// Floods the error output during a copy-back, then checks the length of the message and how far
// the process's peak memory grew.
void TestWorkingCopy::floodedErrorOutputKeepsOnlyItsTail()
{
    // 150 MB on the error output: only the tail may be kept, in memory as in the message.
    TeamTable table;
    // The words come after the flood, so a message that kept the start of the output instead of
    // its end would lack them. Exit code 3 turns the run into a failure, which is what makes the
    // output show up in a message.
    WorkingCopy copy(table, writeStandIn({"flood 150000000", "say the last words", "exit 3"}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QString error;
    QVERIFY(openAndLoad(copy, game));
    // Taken after the load, so memory used for opening the file does not count towards the growth.
    const qint64 before = zelmor::test::peakMemoryKiB();
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(failed.wait(60000));
    const qint64 grownKiB = zelmor::test::peakMemoryKiB() - before;
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.endsWith("the last words.") && message.size() < 1500, qPrintable(message));
    // The limit is 65536 KiB. The flood is 150000000 bytes, about 146000 KiB, so holding all of it
    // at any time would go well past the limit.
    QVERIFY2(grownKiB < 64 * 1024, qPrintable(QString::number(grownKiB)));
    QCOMPARE(readFile(game), m_game);
}

// Follows one game file through two WorkingCopy objects: the second is refused while the first is
// open, and gets the file once the first has cleaned up.
void TestWorkingCopy::twoEditorsOnOneFile()
{
    TeamTable firstTable;
    WorkingCopy first(firstTable, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy firstLoaded(&first, &WorkingCopy::loaded);
    QString error;
    QVERIFY2(first.open(picker(game), &error), qPrintable(error));
    QVERIFY(firstLoaded.wait(20000));
    // The edit lives in the working copy alone. An unpack by the second editor would write over
    // that very file, which is the loss the lock prevents.
    QVERIFY(zelmor::layout::writeTeamNames(first.workingCopyPath(), 0, "Unsaved",
                                           WorkingCopyBuilder::defaultShortName(0), &error));
    const QByteArray edited = readFile(first.workingCopyPath());

    // The second editor is told, and neither its unpack nor anything else touches the files.
    TeamTable secondTable;
    WorkingCopy second(secondTable, writeStandIn({}));
    QSignalSpy secondBusy(&second, &WorkingCopy::busyChanged);
    QVERIFY(!second.open(picker(game), &error));
    QVERIFY2(error.contains("open in another editor") &&
                 error.contains(QDir::toNativeSeparators(game)),
             qPrintable(error));
    // The refusal comes before a run begins, so not even a short busy state is shown.
    QCOMPARE(secondBusy.count(), 0);
    QCOMPARE(second.fileName(), QString());
    // Twice the 100 ms timer: an unpack started by mistake would have time to show in the files
    // compared next.
    QTest::qWait(200);
    QCOMPARE(readFile(first.workingCopyPath()), edited);
    QCOMPARE(readFile(game), m_game);

    // The first closes: its lock goes last, so that the second cannot start on the file while
    // the first is still deleting its working copy (a fresh one of the second's would go too).
    const QString workingCopy = first.workingCopyPath();
    QStringList deletedWhileLocked;
    QStringList deletedUnlocked;
    // The hook is called with each file that cleanUp() is about to delete. Trying the lock at that
    // moment shows whether the first editor still holds it, and the file goes into one list or the
    // other.
    zelmor::setCleanUpDeleteHookForTests([&](const QString &file) {
        zelmor::game_file::Lock probe;
        QString why;
        (probe.take(game, &why) == zelmor::game_file::Lock::Outcome::Held ? deletedWhileLocked
                                                                          : deletedUnlocked)
            .append(file);
    });
    const bool closed = first.cleanUp(&error);
    // The hook is shared by the whole process and refers to local variables of this test, so it is
    // taken out before any check that could return early.
    zelmor::setCleanUpDeleteHookForTests(nullptr);
    QVERIFY2(closed, qPrintable(error));
    // The working copy is the one file handed to the hook here, and the lock was still held when
    // that happened.
    QCOMPARE(deletedWhileLocked, QStringList{workingCopy});
    QCOMPARE(deletedUnlocked, QStringList());

    // Once the first has closed, the file is free.
    QSignalSpy secondLoaded(&second, &WorkingCopy::loaded);
    QVERIFY2(second.open(picker(game), &error), qPrintable(error));
    QVERIFY(secondLoaded.wait(20000));
}

// Moves the game file away between load and Save. The Save must fail with a message, and the edits
// must survive for a second try.
void TestWorkingCopy::gameFileGoneBeforeCopyBack()
{
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QString error;
    QVERIFY(openAndLoad(copy, game));
    QVERIFY(zelmor::layout::writeTeamNames(copy.workingCopyPath(), 0, "Edited",
                                           WorkingCopyBuilder::defaultShortName(0), &error));
    QVERIFY(QFile::rename(game, game + ".moved"));
    // Starting still succeeds: packing needs the working copy, not the game file. The missing file
    // is reported through failed() at the end of the run.
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(failed.wait(20000));
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains("no longer exists") &&
                 message.contains(QDir::toNativeSeparators(game)),
             qPrintable(message));
    // The Save did not make a new file at the old path in place of the one that was moved away.
    QVERIFY(!QFile::exists(game));

    // Put back, the same edits go through.
    QVERIFY(QFile::rename(game + ".moved", game));
    // No edit is written again here. That "Edited" arrives in the game file proves the failed Save
    // left the working copy and the loaded state alone.
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(zelmor::layout::readName(zelmor::test::unpackGameFile(game), 0),
             QStringLiteral("Edited"));
}

// Each row puts something other than a plain file at the picked path and names the words that must
// follow the path in the message.
void TestWorkingCopy::cancelledOrMissingPickChangesNothing_data()
{
    // What the picked name is; what the refusal says of it.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("missing") << "missing"
                             << "does not exist";
    QTest::newRow("a folder") << "folder"
                              << "is a folder, not a file";
    // The tool would wait on the FIFO, or read /dev/zero without end.
    QTest::newRow("a named pipe") << "fifo"
                                  << "is a named pipe (FIFO), not a file";
    QTest::newRow("a link to /dev/zero") << "/dev/zero"
                                         << "is a device, not a file";
}

void TestWorkingCopy::cancelledOrMissingPickChangesNothing()
{
    QFETCH(QString, entry);
    QFETCH(QString, refusal);
    // Not every platform can make each of these entries; the helper gives the reason, and the row
    // is skipped.
    if (const char *why = zelmor::test::cannotMakeNonFile(entry))
        QSKIP(why);
    const QString picked = m_dir->filePath("game/unnamed_1165.bin");
    QVERIFY(QDir().mkpath(m_dir->filePath("game")));
    // In the "missing" row the folder exists and the file does not, so the refusal is about the
    // file itself.
    if (entry != "missing")
        QVERIFY(zelmor::test::makeNonFile(entry, picked));
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    QSignalSpy busy(&copy, &WorkingCopy::busyChanged);
    QString error;
    // A cancelled dialog counts as success: open() returns true and starts nothing, so the caller
    // has no error to show.
    QVERIFY(copy.open(picker(QString()), &error));
    QVERIFY(!copy.open(picker(picked), &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(picked) + " " + refusal) &&
                 error.contains("Choose the game's unnamed_1165.bin."),
             qPrintable(error));
    QVERIFY(!copy.isBusy());
    // Covers both calls above: neither the cancelled pick nor the refused one turned the copy
    // busy.
    QCOMPARE(busy.count(), 0);
    QCOMPARE(copy.fileName(), QString());
    QVERIFY(copy.cleanUp(&error)); // nothing to clean is no error
}

// The game file is good and only the tool is absent. open() itself must return false and name the
// tool's path, rather than start a run that fails later.
void TestWorkingCopy::missingToolIsReportedAtOnce()
{
    TeamTable table;
    const QString tool = m_dir->filePath("nowhere/zlib2.dll");
    WorkingCopy copy(table, tool);
    QString error;
    QVERIFY(!copy.open(picker(writeGameFile(m_teams)), &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(tool)), qPrintable(error));
    QVERIFY(!copy.isBusy());
    QVERIFY(!table.isLoaded());
}

// The one full round with the real tool in both directions: open, rename a team, save, then unpack
// the saved file independently and compare each byte.
void TestWorkingCopy::openLoadsAndSaveCopiesBackWithTheRealTool()
{
    // Pack the fixture with the tool itself so the game file is a real container.
    const QString tool = zelmor::test::realToolPath();
    const QString folder = m_dir->filePath("game");
    QDir().mkpath(folder);
    const QString game = folder + "/unnamed_1165.bin";
    QVERIFY(zelmor::test::packWithRealTool(WorkingCopyBuilder().bytes(), game));

    TeamTable table;
    WorkingCopy copy(table, tool);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QString error;
    QVERIFY2(copy.open(picker(game), &error), qPrintable(error));
    QVERIFY(copy.isBusy());
    QVERIFY(loaded.wait(20000));
    QCOMPARE(failed.count(), 0);
    QVERIFY(copy.hasLoadedFile());
    // The fixture has 325 teams with indexes 0 to 324, so reading the last name shows that the
    // table was filled to its end.
    QCOMPARE(table.count(), 325);
    QCOMPARE(table.entry(324).name, QStringLiteral("Team 324"));

    // Rename team 7 as Save does, then let the tool pack it and the copy-back replace the file.
    QVERIFY2(zelmor::layout::writeTeamNames(copy.workingCopyPath(), 7, "Renamed", "RN", &error),
             qPrintable(error));
    // Selects the renamed team before the Save. The load after the copy-back has to keep this
    // selection and fill the fields for it, as checked below.
    table.setIndeks(7);
    QSignalSpy copied(&copy, &WorkingCopy::copiedBack);
    // The inode identifies the file itself, apart from its name. A rewrite in place would keep it;
    // a new file renamed over the old one brings another.
    const quint64 before = zelmor::test::inodeOf(game);
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(copied.count(), 1);
    // Replaced by a rename, never rewritten in place: a reader sees the old file or the new.
    QVERIFY(zelmor::test::inodeOf(game) != before);
    QCOMPARE(failed.count(), 0);
    // The packed result is an intermediate file and must be gone after a good copy-back.
    QVERIFY(!QFile::exists(game + ".unzlib.zlib"));
    QCOMPARE(table.selectedTeam(), 7);
    QCOMPARE(table.fields().nazivtima, QStringLiteral("Renamed"));
    QCOMPARE(table.fields().nazivtimaSkraceno, QStringLiteral("RN"));

    // The new game file unpacks to the fixture with exactly the renamed bytes changed.
    QByteArray expected = WorkingCopyBuilder().bytes();
    // "Renamed" takes 7 bytes and 61 zeros fill the field to 68, so the expected bytes keep the
    // fixture's length.
    expected.replace(zelmor::layout::nameOffset(7), 68, QByteArray("Renamed") + QByteArray(61, 0));
    // The size is given because a constructor that measures the text would stop at the zero and
    // yield 2 bytes. Replacing 3 bytes by 2 would shift everything after them.
    expected.replace(zelmor::layout::shortNameOffset(7), 3, QByteArray("RN\0", 3));
    const QString check = m_dir->filePath("check");
    QDir().mkpath(check);
    // Unpacked in a folder of its own, since the output's name is fixed and would otherwise
    // replace the working copy still in use.
    QVERIFY(QFile::copy(game, check + "/unnamed_1165.bin"));
    QCOMPARE(zelmor::test::runProgram(tool, {"unnamed_1165.bin", "-d"}, check).exitCode, 0);
    QCOMPARE(readFile(check + "/unnamed_1165.bin.unzlib"), expected);

    QVERIFY2(copy.cleanUp(&error), qPrintable(error));
    // After cleanUp() the working copy is gone too, and the folder is back to the game file alone.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"unnamed_1165.bin"});
}

void TestWorkingCopy::failedUnpackLoadsNothing_data()
{
    QTest::addColumn<QStringList>("unpack");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("exit 1") << QStringList{"say not a container", "exit 1"} << "exit code 1";
    QTest::newRow("killed") << QStringList{"crash"} << "stopped abnormally";
    // The stale copy left beside the game file must not pass for this run's output.
    QTest::newRow("no output") << QStringList{"exit 0"} << "without writing";
}

// Runs an unpack that fails and checks that nothing was loaded, that a Save is refused and that
// the game file is unchanged.
void TestWorkingCopy::failedUnpackLoadsNothing()
{
    QFETCH(QStringList, unpack);
    QFETCH(QString, errorPart);
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}, unpack));
    const QString game = writeGameFile(m_teams);
    // A complete, valid set of teams from before the run. Taken for the new output it would load
    // without any error, so only the check on where it came from can catch it.
    QVERIFY(WorkingCopyBuilder().writeTo(game + ".unzlib"));

    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QString error;
    QVERIFY2(copy.open(picker(game), &error), qPrintable(error));
    QVERIFY(failed.wait(20000));
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(errorPart), qPrintable(message));
    QVERIFY2(message.contains("unnamed_1165.bin"), qPrintable(message));
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!table.isLoaded());
    QVERIFY(!copy.hasLoadedFile());
    // With nothing loaded there is nothing to save, so the copy-back is refused at the call
    // itself.
    QVERIFY(!copy.startCopyBack(&error));
    QCOMPARE(readFile(game), m_game);
}

// Sorts the faults by who can notice them: first runs that report their own failure, then runs
// that claim success but leave a result that must be refused, and last a result that must be
// accepted.
void TestWorkingCopy::copyBackFaultsLeaveTheGameFile_data()
{
    // steps: the stand-in's pack steps. PREPARED stands for a file holding `prepared`, a container
    // made by the test. errorPart: what the message says; empty when the copy-back goes through.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("prepared");
    QTest::addColumn<QString>("errorPart");
    using wesys_fixture::container;
    using wesys_fixture::header;
    using wesys_fixture::zlibStream;
    // The test writes these same bytes into the working copy before it saves, so a container made
    // from them is a correct result, and each prepared fault departs from it in one respect.
    const QByteArray edited = editedTeams();

    // The run says it failed.
    QTest::newRow("exit 1") << QStringList({"say cannot write", "exit 1"}) << QByteArray()
                            << "cannot write";
    // A good result does not make up for a run that says it failed.
    QTest::newRow("exit 1 after a good result")
        << QStringList({"real", "exit 1"}) << QByteArray() << "exit code 1";
    QTest::newRow("killed") << QStringList({"crash"}) << QByteArray() << "stopped abnormally";
    QTest::newRow("no output") << QStringList({"exit 0"}) << QByteArray() << "without writing";

    // The tool says it succeeded, but what it left must not take the game file's place.
    QTest::newRow("empty") << QStringList({"write"}) << QByteArray() << "too short";
    // 8 characters repeated 625 times make 5000, so the result is long enough and is refused for
    // its content, not its length.
    QTest::newRow("not a container") << QStringList({"write " + QString("garbage ").repeated(625)})
                                     << QByteArray() << "does not start like a packed game file";
    QTest::newRow("cut short") << QStringList({"real", "cut 300"}) << QByteArray() << "packed data";
    // A sound container in itself, whose header and data agree on 1000 bytes. It can be refused
    // only by comparing that length with the working copy's.
    QTest::newRow("other length") << QStringList({"copy PREPARED"}) << container(edited.left(1000))
                                  << "declares 1000 unpacked bytes";
    QByteArray otherBytes = edited;
    // "Team 1" becomes "Xeam 1" and so on. The length stays the same and the packed data is sound,
    // so nothing short of comparing the unpacked bytes finds the difference.
    otherBytes.replace('T', 'X');
    QTest::newRow("other bytes") << QStringList({"copy PREPARED"}) << container(otherBytes)
                                 << "does not unpack to the working copy";
    // The stream ends properly after 30000 bytes while the header gives the full length, so
    // trusting the header's number would let a shortened file through.
    const QByteArray firstPart = zlibStream(edited.left(30000));
    QTest::newRow("first part only, header claims all")
        << QStringList({"copy PREPARED"})
        << header(quint32(firstPart.size()), quint32(edited.size())) + firstPart
        << "unpacks to 30000 bytes";
    // The header counts the 14 extra bytes as packed data, so its size agrees with the file's. The
    // fault shows only where the packed stream ends before that size is used up.
    const QByteArray trailing = zlibStream(edited) + "trailing bytes";
    QTest::newRow("bytes after the packed data, counted in the header")
        << QStringList({"copy PREPARED"})
        << header(quint32(trailing.size()), quint32(edited.size())) + trailing
        << "bytes after the end of its packed data";
    // The packed result is good for the bytes it was made from, but the working copy has grown
    // since, so the two no longer match.
    QTest::newRow("working copy grows while it is packed")
        << QStringList({"real", "append more"}) << QByteArray() << "changed while it was packed";
    // The other byte order of the header is a container too.
    QTest::newRow("big-endian result is accepted")
        << QStringList({"copy PREPARED"})
        << wesys_fixture::container(edited, wesys_fixture::Order::Big) << QString();
}

// Saves an edited working copy with the steps of the row. A fault must leave the game file as it
// was and the edits in the working copy; the accepted row must put the prepared bytes in place.
void TestWorkingCopy::copyBackFaultsLeaveTheGameFile()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, prepared);
    QFETCH(QString, errorPart);
    const QString preparedPath = m_dir->filePath("prepared.zlib");
    // Written in every row, also where prepared is empty, since rows without the PREPARED step do
    // not read it.
    QVERIFY(zelmor::test::writeFile(preparedPath, prepared));
    // The path is not known while the rows are made, because each row gets a new scratch folder,
    // so it is filled in here.
    steps.replaceInStrings("PREPARED", preparedPath);
    TeamTable table;
    WorkingCopy copy(table, writeStandIn(steps));
    const QString game = writeGameFile(m_teams);
    // A stale result from an earlier run must never be copied over the game file.
    QVERIFY(WorkingCopyBuilder().name(0, "Stale").writeTo(game + ".unzlib.zlib"));

    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QSignalSpy copied(&copy, &WorkingCopy::copiedBack);
    QString error;
    QVERIFY(openAndLoad(copy, game));
    QVERIFY(zelmor::layout::writeTeamNames(copy.workingCopyPath(), 0, "Edited",
                                           WorkingCopyBuilder::defaultShortName(0), &error));
    // Guards the rows themselves: if the edit gave other bytes than editedTeams(), the prepared
    // containers would be refused for a reason their rows do not mean.
    QCOMPARE(readFile(copy.workingCopyPath()), editedTeams());
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    // Waits for idle rather than for a signal, since some rows end in failed() and one ends in
    // copiedBack().
    waitUntilIdle(copy);
    if (errorPart.isEmpty()) {
        QCOMPARE(failed.count(), 0);
        QCOMPARE(copied.count(), 1);
        // Compared as packed bytes: the tool's result is put in place as it is, with its header's
        // byte order unchanged.
        QCOMPARE(readFile(game), prepared);
        return;
    }
    QCOMPARE(failed.count(), 1);
    // A failed run names the tool's command, a refused result the game file.
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(errorPart) && message.contains("unnamed_1165.bin"),
             qPrintable(message));
    if (message.contains("could not be replaced"))
        QVERIFY2(message.contains(QDir::toNativeSeparators(game)), qPrintable(message));
    QCOMPARE(copied.count(), 0);
    // The one loaded() is from the open. A failed copy-back does not load again, which would put
    // the table out of step with the user's edits.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(readFile(game), m_game);
    // The edits are still in the working copy.
    QVERIFY(copy.hasLoadedFile() || errorPart == "changed while it was packed");
    QCOMPARE(zelmor::layout::readName(readFile(copy.workingCopyPath()), 0), "Edited");
}

void TestWorkingCopy::savedGameFileKeepsItsLinkAndMode_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("plain file") << false;
    QTest::newRow("symbolic link") << true;
}

// Saves through a plain path and through a symbolic link. In both cases the real file must get the
// new content, its permissions must stay, and the link must still be a link.
void TestWorkingCopy::savedGameFileKeepsItsLinkAndMode()
{
    // Not 0600, the temporary file's own mode: a Save that forgot the mode could not be told.
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoFileModes);
#ifndef Q_OS_WIN
    QFETCH(bool, link);
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString real = writeGameFile(m_teams, m_dir->filePath("real"));
    // Owner read and write plus group read is 0640, which the next line confirms, so a file system
    // that ignores modes fails here and not at the end.
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QCOMPARE(zelmor::test::modeOf(real), 0640);
    // game is the path that gets opened, real the file behind it. In the plain row they are the
    // same.
    QString game = real;
    if (link) {
        QDir().mkpath(m_dir->filePath("work"));
        game = m_dir->filePath("work/unnamed_1165.bin");
        QVERIFY(QFile::link(real, game));
    }
    QVERIFY(openAndLoad(copy, game));
    // One lock for both paths: the real path finds the file open.
    QVERIFY(QFile::exists(real + ".lock"));
    TeamTable otherTable;
    WorkingCopy other(otherTable, writeStandIn({}));
    QString error;
    // In the link row this opens the same file by its other path, so it is refused only if the
    // lock follows the link.
    QVERIFY(!other.open(picker(real), &error));
    QVERIFY2(error.contains("open in another editor"), qPrintable(error));

    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QVERIFY(zelmor::layout::writeTeamNames(copy.workingCopyPath(), 0, "Edited",
                                           WorkingCopyBuilder::defaultShortName(0), &error));
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(zelmor::test::unpackGameFile(real), editedTeams());
    QCOMPARE(zelmor::test::modeOf(real), 0640);
    // A rename onto the link's own path would have put a plain file in its place and left the real
    // file with the old content.
    QCOMPARE(QFileInfo(game).isSymLink(), link);
    QVERIFY2(copy.cleanUp(&error), qPrintable(error));
    // Hidden entries are listed too, so a forgotten temporary file or lock would show up under any
    // name.
    QCOMPARE(QDir(m_dir->filePath("real")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"unnamed_1165.bin"});
#endif
}

// The lock file lies beside the game file, so a read-only folder stops open() before anything else
// happens. The message has to name the lock file and its folder.
void TestWorkingCopy::lockThatCannotBeWritten()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    const QString folder = QFileInfo(game).absolutePath();
    if (!zelmor::test::setFolderReadOnly(folder, true))
        QSKIP("this machine cannot make a folder read-only");
    QString error;
    // The result is stored until the folder is writable again. A failing check would otherwise
    // leave a folder that the scratch folder's removal cannot empty.
    const bool opened = copy.open(picker(game), &error);
    QVERIFY(zelmor::test::setFolderReadOnly(folder, false));
    QVERIFY(!opened);
    QVERIFY2(error.contains(QDir::toNativeSeparators(game + ".lock") + " cannot be written") &&
                 error.contains("its folder"),
             qPrintable(error));
    QVERIFY(!copy.isBusy());
    // The same object opens the file once the folder allows it, so the failed attempt left nothing
    // behind that blocks it.
    QVERIFY(openAndLoad(copy, game));
}

// cleanUp() must return false and name the working copy when its folder does not let it be
// deleted.
void TestWorkingCopy::cleanUpThatCannotDeleteItsFile()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    const QString folder = QFileInfo(game).absolutePath();
    QVERIFY(openAndLoad(copy, game));
    if (!zelmor::test::setFolderReadOnly(folder, true))
        QSKIP("this machine cannot make a folder read-only");
    QString error;
    // Stored for the same reason as elsewhere: the folder has to be writable again before a check
    // can end the test.
    const bool cleaned = copy.cleanUp(&error);
    QVERIFY(zelmor::test::setFolderReadOnly(folder, false));
    QVERIFY(!cleaned);
    QVERIFY2(error.contains(QDir::toNativeSeparators(game + ".unzlib")) &&
                 error.contains("could not be deleted"),
             qPrintable(error));
}

// Closed during a Save whose tool must be killed, the editor names the tool's unfinished file that
// it could not delete, as it names its own.
void TestWorkingCopy::cleanUpNamesTheToolsLeftover()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    TeamTable table;
    // The pack leaves an unfinished file and then sleeps for 60 seconds. That is longer than the
    // 20 second wait below, so the tool is still running when cleanUp() is called.
    WorkingCopy copy(table, writeStandIn({"deaf", "partial", "sleep 60000"}));
    const QString game = writeGameFile(m_teams);
    const QString folder = QFileInfo(game).absolutePath();
    QVERIFY(openAndLoad(copy, game));
    // A trial, undone at once: if the machine cannot do this, the test is skipped before a tool
    // has been started.
    if (!zelmor::test::setFolderReadOnly(folder, true))
        QSKIP("this machine cannot make a folder read-only");
    QVERIFY(zelmor::test::setFolderReadOnly(folder, false));
    QString error;
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    const QString output = copy.compressedResultPath();
    // The tool needs a writable folder to make its unfinished file, so the folder is closed off
    // only after exactly one such file has appeared.
    QTRY_COMPARE_WITH_TIMEOUT(zelmor::test::toolTemporaries(output).size(), 1, 20000);
    QVERIFY(zelmor::test::setFolderReadOnly(folder, true));
    const bool cleaned = copy.cleanUp(&error);
    QVERIFY(zelmor::test::setFolderReadOnly(folder, false));
    QVERIFY(!cleaned);
    // The tool's file has a name that the test does not know beforehand, so it is looked up on
    // disk and then searched for in the message.
    const QStringList left = zelmor::test::toolTemporaries(output);
    QCOMPARE(left.size(), 1);
    QVERIFY2(error.contains(QDir::toNativeSeparators(folder + "/" + left.first())) &&
                 error.contains("unfinished file"),
             qPrintable(error));
}

// Calls replaceFileWhole() directly. A file cannot be renamed over a folder, so the last step
// fails and the temporary file made before it has to be removed.
void TestWorkingCopy::temporaryFileGoesWhenTheRenameFails()
{
    // A folder where the game file should be: everything works up to the rename.
    const QString target = m_dir->filePath("target");
    QVERIFY(QDir().mkpath(target));
    QString why;
    QVERIFY(!zelmor::replaceFileWhole(target, "new bytes", &why));
    QVERIFY(!why.isEmpty());
    // Lists the whole scratch folder, hidden entries included. No tool or game file was written in
    // this test, so anything beside "target" would be a leftover.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"target"});
}

// With no old file there are no permissions to copy, so the new file must get usable ones by
// itself.
void TestWorkingCopy::replacementOfAVanishedFileIsReadable()
{
    // A game file deleted while the tool packed it must not come back as a file nobody may read.
    const QString target = m_dir->filePath("gone.bin");
    QString why;
    QVERIFY2(zelmor::replaceFileWhole(target, "new bytes", &why), qPrintable(why));
    QCOMPARE(readFile(target), QByteArray("new bytes"));
    const QFile::Permissions ownerRW = QFile::ReadOwner | QFile::WriteOwner;
    // Masked to the owner's two bits, because what group and others may do can depend on the
    // system's settings.
    QCOMPARE(QFile::permissions(target) & ownerRW, ownerRW);
}

// On Unix a rename needs a writable folder, not a writable target, so a read-only game file would
// be replaced without complaint unless the Save looks at its permissions.
void TestWorkingCopy::readOnlyGameFileIsNotReplaced()
{
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QString error;
    QVERIFY(openAndLoad(copy, game));
    QVERIFY(QFile::setPermissions(game, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Written to the working copy, which keeps its own permissions; the game file alone is
    // read-only.
    QVERIFY(zelmor::layout::writeSlot(copy.workingCopyPath(), 1, 200, &error));
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(failed.wait(20000));
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains("read-only") && message.contains(QDir::toNativeSeparators(game)),
             qPrintable(message));
    QCOMPARE(readFile(game), m_game);

    // Once writable again, the same edits go through.
    QVERIFY(QFile::setPermissions(game, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(zelmor::layout::readSlot(zelmor::test::unpackGameFile(game), 1), quint8(200));
    // The replacement takes over the permissions set just above, so the next Save is not refused.
    QCOMPARE(QFile::permissions(game) & QFile::WriteOwner, QFile::WriteOwner);
}

// Here the output is read only after the tool has ended; "read-only" has nothing to do with
// permissions. The steps concern the unpack.
void TestWorkingCopy::slowToolIsReadOnlyAfterItEnds()
{
    // The tool first leaves a truncated output, then the real one well after the 100 ms timer:
    // reading when the timer fires would load the truncated file and fail.
    TeamTable table;
    // The pause of 1000 ms is ten times the timer's interval, so the timer fires long before the
    // good output exists.
    WorkingCopy copy(table, writeStandIn({}, {"write a truncated output", "sleep 1000", "real"}));
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy failed(&copy, &WorkingCopy::failed);
    QString error;
    QVERIFY2(copy.open(picker(writeGameFile(m_teams)), &error), qPrintable(error));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(table.count(), 325);
}

// Calls load(), startCopyBack() and open() during a run and expects each to be refused without a
// signal, then repeats what is allowed once idle.
void TestWorkingCopy::busyRefusesEverything()
{
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({"sleep 1000", "real"}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy busy(&copy, &WorkingCopy::busyChanged);
    QString error;
    QVERIFY2(copy.open(picker(game), &error), qPrintable(error));
    QCOMPARE(busy.count(), 1);
    // No events are handled between open() and these calls, so the run cannot end in between,
    // however quick the tool is.
    QVERIFY(!copy.load(&error));
    QVERIFY(!copy.startCopyBack(&error));
    bool asked = false;
    QVERIFY(!copy.open(
        [&asked](const OpenDialogRequest &) {
            asked = true;
            return QString();
        },
        &error));
    // Busy is checked before the picker is called, so the user is not shown a dialog whose choice
    // would then be refused.
    QVERIFY(!asked);
    waitUntilIdle(copy);
    // One change to busy and one back, both from the first open. The three refused calls added
    // none.
    QCOMPARE(busy.count(), 2);
    QVERIFY(copy.hasLoadedFile());
    // When idle, load() works at once and leaves the copy idle, so the copy-back can start on the
    // next line.
    QVERIFY2(copy.load(&error), qPrintable(error));
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
    QVERIFY(copy.isBusy());
    QVERIFY(!copy.startCopyBack(&error));
    QVERIFY2(error.contains("still at work"), qPrintable(error));
    waitUntilIdle(copy);
}

// Closes while the tool still packs. The run is dropped: no replacement, no signal and no file
// left behind.
void TestWorkingCopy::closingDuringCopyBackDropsIt()
{
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({"sleep 1000", "real"}));
    const QString game = writeGameFile(m_teams);
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy copied(&copy, &WorkingCopy::copiedBack);
    QString error;
    QVERIFY(openAndLoad(copy, game));
    QVERIFY(zelmor::layout::writeTeamNames(copy.workingCopyPath(), 0, "Edited",
                                           WorkingCopyBuilder::defaultShortName(0), &error));
    QVERIFY2(copy.startCopyBack(&error), qPrintable(error));

    // Returns true although a run was under way: dropping it is part of closing and not an error.
    QVERIFY2(copy.cleanUp(&error), qPrintable(error));
    // cleanUp() is final for the object, so a later open is refused rather than leaving files that
    // nobody would clean up.
    QVERIFY(!copy.open(picker(game), &error));
    QVERIFY2(error.contains("closing"), qPrintable(error));
    // Three times the 100 ms timer, so a follow-up that was left active would have fired by now.
    QTest::qWait(300); // any timer or process event that was still queued
    QCOMPARE(copied.count(), 0);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(readFile(game), m_game);
    QCOMPARE(QDir(QFileInfo(game).absolutePath()).entryList(QDir::Files),
             QStringList{"unnamed_1165.bin"});
}

// Opens a second file over a loaded first one and checks the state twice, during the unpack and
// after the load. The change takes place when the second file has loaded, not when it is picked.
void TestWorkingCopy::secondOpenTakesTheFirstsPlace()
{
    // While the second file unpacks, the first stays open: its name, its teams, its lock.
    TeamTable table;
    // The half second in the unpack keeps the run open for the checks that describe the time in
    // between.
    WorkingCopy copy(table, writeStandIn({}, {"sleep 500", "real"}));
    const QString first = writeGameFile(m_teams, m_dir->filePath("first"));
    const QString second =
        writeGameFile(WorkingCopyBuilder().name(4, "Second").bytes(), m_dir->filePath("second"));
    QSignalSpy loaded(&copy, &WorkingCopy::loaded);
    QSignalSpy leftOver(&copy, &WorkingCopy::leftOver);
    QString error;
    QVERIFY(openAndLoad(copy, first));
    // A packed result that a failed copy-back left is the first file's too.
    QVERIFY(zelmor::test::writeFile(first + ".unzlib.zlib", "left by a failed copy-back"));
    // Selects team 4, the one whose name differs in the second file, so the fields tell afterwards
    // which file they came from.
    table.setIndeks(4);
    QVERIFY2(copy.open(picker(second), &error), qPrintable(error));
    QCOMPARE(copy.fileName(), first);
    // Setting the index does not refill the fields by itself: they still show team 0 and follow
    // the new index with the next load.
    QCOMPARE(table.fields().nazivtima, QStringLiteral("Team 0"));
    QVERIFY(QFile::exists(first + ".unzlib"));
    // A lock object of its own stands for another editor. That it belongs to the same process does
    // not let it in.
    zelmor::game_file::Lock other;
    QCOMPARE(other.take(first, &error), zelmor::game_file::Lock::Outcome::Held);
    QVERIFY(loaded.wait(20000));

    QCOMPARE(copy.fileName(), second);
    QCOMPARE(table.selectedTeam(), 4);
    QCOMPARE(table.fields().nazivtima, QStringLiteral("Second"));
    QVERIFY(copy.hasLoadedFile());
    // The working copy, the packed result and the lock of the first file are all gone, and the
    // game file remains.
    QCOMPARE(QDir(m_dir->filePath("first")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"unnamed_1165.bin"});
    QCOMPARE(leftOver.count(), 0);
    // Another editor may now open the first file, and not the second.
    QCOMPARE(other.take(first, &error), zelmor::game_file::Lock::Outcome::Taken);
    // Let go before the same object tries the second file, and so that the first stays free.
    other.release();
    QCOMPARE(other.take(second, &error), zelmor::game_file::Lock::Outcome::Held);

    QVERIFY2(copy.cleanUp(&error), qPrintable(error));
    QCOMPARE(QDir(m_dir->filePath("second")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"unnamed_1165.bin"});
}

// Closes in the time between picking the second file and its load, when two sets of files and two
// locks exist.
void TestWorkingCopy::closingWhileASecondFileUnpacks()
{
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString first = writeGameFile(m_teams, m_dir->filePath("first"));
    const QString second = writeGameFile(m_teams, m_dir->filePath("second"));
    QString error;
    QVERIFY(openAndLoad(copy, first));
    // Changed after the first load, so the first unpack was quick and only the second one is slow.
    // The steps are looked up when the tool runs, not when WorkingCopy is made.
    QVERIFY(zelmor::test::setStandInSteps(m_dir->filePath("tools/zlib2.dll"),
                                          zelmor::test::ToolStep::Unpack, {"real", "sleep 1000"}));
    QVERIFY2(copy.open(picker(second), &error), qPrintable(error));
    // Called with no event handled since open(), so the second run has not been followed up and
    // the first file is still the one in use.
    QVERIFY2(copy.cleanUp(&error), qPrintable(error));
    // Both files' working copies and locks are gone.
    for (const char *folder : {"first", "second"})
        QCOMPARE(QDir(m_dir->filePath(folder)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"unnamed_1165.bin"});
}

// Makes the first file's folder read-only before the change to the second. The leftover must be
// reported through leftOver() and must not make the open fail.
void TestWorkingCopy::secondOpenTellsWhatItCouldNotDelete()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString first = writeGameFile(m_teams, m_dir->filePath("first"));
    const QString second = writeGameFile(m_teams, m_dir->filePath("second"));
    QSignalSpy leftOver(&copy, &WorkingCopy::leftOver);
    QString error;
    QVERIFY(openAndLoad(copy, first));
    const QString folder = QFileInfo(first).absolutePath();
    if (!zelmor::test::setFolderReadOnly(folder, true))
        QSKIP("this machine cannot make a folder read-only");
    // The two files are in separate folders, so the second can still be locked and unpacked. The
    // result is stored until the folder is writable again.
    const bool opened = openAndLoad(copy, second);
    QVERIFY(zelmor::test::setFolderReadOnly(folder, false));
    QVERIFY(opened);
    // The second file is open all the same; the user learns what is left of the first.
    QCOMPARE(copy.fileName(), second);
    QCOMPARE(leftOver.count(), 1);
    const QString message = leftOver.at(0).at(0).toString();
    QVERIFY2(message.contains(QDir::toNativeSeparators(first + ".unzlib")) &&
                 message.contains("could not be deleted"),
             qPrintable(message));
    QVERIFY(QFile::exists(first + ".unzlib"));
}

// Each row says who holds the lock, and some put the game file in a folder whose name contains %2,
// which text with numbered placeholders could mistake for one of its own.
void TestWorkingCopy::lockHolderIsNamed_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("folder"); // the game file's folder; empty: the usual one
    QTest::newRow("zelmor-teams") << "zelmor-teams" << QString();
    QTest::newRow("another editor") << "editor" << QString();
    QTest::newRow("this window, by another name") << "self" << QString();
    // Not yet a few seconds old, it may be a holder writing it: the file to delete is named.
    QTest::newRow("an empty lock file, just made") << "empty" << QString();
    // The folder's name goes into the message as it stands, with the process after it.
    QTest::newRow("zelmor-teams, in a folder named with %2") << "zelmor-teams"
                                                             << "mods 50%2F off";
    QTest::newRow("another editor, in a folder named with %2") << "editor"
                                                               << "mods 50%2F off";
}

// Sets up the holder, then tries to open the same file and compares the refusal with the text
// expected for that holder. The "self" case ends inside its own branch; the others share the
// checks at the end.
void TestWorkingCopy::lockHolderIsNamed()
{
    QFETCH(QString, holder);
    QFETCH(QString, folder);
    TeamTable table;
    WorkingCopy copy(table, writeStandIn({}));
    const QString game =
        writeGameFile(m_teams, folder.isEmpty() ? QString() : m_dir->filePath(folder));
    QString error;
    // Declared out here because the holder has to go on running until after the refusal has been
    // checked.
    QProcess other;
    QString expected;
    QString release;
    if (holder == "zelmor-teams") {
        // The batch program in the middle of an apply: its tool waits for a file that the test
        // makes once it has tried the lock.
        const QString bin = m_dir->filePath("bin");
        const QString records = m_dir->filePath("records");
        QVERIFY(QDir().mkpath(records));
        const QString program =
            bin + "/" + QFileInfo(QStringLiteral(ZELMOR_TEAMS_PROGRAM)).fileName();
        const QString tool = zelmor::test::writeStandInTool(bin + "/zlib2.dll");
        QVERIFY(QFile::copy(QStringLiteral(ZELMOR_TEAMS_PROGRAM), program));
        release = m_dir->filePath("release");
        // "record" tells the test that the unpack has begun, and "hold" then stops the tool until
        // the release file exists. The lock is thus held for as long as the test needs, with no
        // guess at timing.
        QVERIFY(
            zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                          {"record unpack " + records, "hold " + release, "real"}));
        // Asks for slot 99 for team 3, which is looked up in the game file at the end.
        QVERIFY(zelmor::test::writeFile(m_dir->filePath("changes.csv"), "index,slot\n3,99\n"));
        other.setProgram(program);
        other.setArguments({"apply", game, m_dir->filePath("changes.csv")});
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        QVERIFY(zelmor::test::startProgram(other));
        QTRY_VERIFY_WITH_TIMEOUT(!zelmor::test::recordedRuns(records).isEmpty(), 30000);
        expected = QStringLiteral("is being changed by zelmor-teams (process %1 on this computer). "
                                  "Try again when it has finished")
                       .arg(other.processId());
    } else if (holder == "editor") {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets the editor run on a machine without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        other.setProcessEnvironment(environment);
        other.setProgram(QStringLiteral(ZELMOREDIT_PROGRAM));
        other.setArguments({game});
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(zelmor::test::startProgram(other));
        // Its lock is taken before its unpack starts.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(game + ".unzlib"), 30000);
        expected = QStringLiteral("is open in another editor (process %1 on this computer)")
                       .arg(other.processId());
    } else if (holder == "empty") {
        // Made just before the open, so the file counts as new. No process is behind it, which is
        // why the message must not name one.
        QVERIFY(zelmor::test::writeFile(game + ".lock", ""));
        expected = QStringLiteral("names no program: it is empty or damaged");
    } else {
        QVERIFY(openAndLoad(copy, game));
#ifdef Q_OS_WIN
        // Windows' names do not tell capitals from small letters.
        const QString again = QFileInfo(game).absolutePath() + "/UNNAMED_1165.BIN";
#else
        const QString links = m_dir->filePath("links");
        QVERIFY(QDir().mkpath(links));
        const QString again = links + "/unnamed_1165.bin";
        QVERIFY(QFile::link(game, again));
#endif
        // Both paths go into one arg() call, which fills the placeholders in a single pass, so a
        // %2 inside the first path would be left alone.
        expected = QStringLiteral("%1 is already open in this window, as %2")
                       .arg(QDir::toNativeSeparators(again), QDir::toNativeSeparators(game));
        QSignalSpy busy(&copy, &WorkingCopy::busyChanged);
        QVERIFY(!copy.open(picker(again), &error));
        QVERIFY2(error.contains(expected) && error.contains("nothing was changed"),
                 qPrintable(error));
        // Picking the open file by another name must not disturb it: no run, the same name, and
        // the file still loaded.
        QCOMPARE(busy.count(), 0);
        QCOMPARE(copy.fileName(), game);
        QVERIFY(copy.hasLoadedFile());
        // No other process or lock file was made in this case, so the checks and the ending below
        // do not apply.
        return;
    }

    QVERIFY(!copy.open(picker(game), &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(game) + " " + expected) &&
                 error.contains("nothing was changed"),
             qPrintable(error));
    QVERIFY(!copy.isBusy());
    // Zero would be a missing process number shown as if it were one.
    QVERIFY2(!error.contains("process 0"), qPrintable(error));
    if (holder == "empty") {
        QVERIFY2(error.contains("delete " + QDir::toNativeSeparators(game + ".lock")),
                 qPrintable(error));
    } else if (holder == "zelmor-teams") {
        // Creating the file ends the tool's wait, and the program can finish its apply.
        QVERIFY(zelmor::test::writeFile(release, ""));
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        // The change arrived in full, so the refused open did not disturb the program that held
        // the lock.
        QCOMPARE(zelmor::layout::readSlot(zelmor::test::unpackGameFile(game), 3), quint8(99));
    } else {
        // The editor does not end by itself. It is stopped and waited for here, so that it no
        // longer uses the scratch folder when that is removed.
        other.kill();
        QVERIFY(other.waitForFinished(30000));
    }
}

// Starts the tests with an event loop but no graphical interface, which the timers, processes and
// spies here do not need. The moc file is included below because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(TestWorkingCopy)
#include "tst_working_copy.moc"
