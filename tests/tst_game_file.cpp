// The game file's guard below the window: its lock, which takes over what a dead or unknown
// holder left and never a live program's; the checked replacement writes exactly the bytes it
// checked, follows the policy that every replaced file follows (links, read-only files, a full
// disk), a new file that reads back wrong never takes the game file's place, and on Windows a
// game file that another program holds open is waited for, the event loop running, then refused
// in words that say so.

#include "game_file.h"
#include "game_file_bytes.h"
#include "platform.h"
#include "platform/file_replace.h"
#include "replace_targets.h"
#include "test_files.h"
#include "untouched_copy.h"
#include "wesys_fixture.h"
#include "working_copy_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;
using zelmor::test::writeFile;
namespace game_file = zelmor::game_file;

namespace {

enum class ReadBack { ByteFlipped, CutShort, Gone };

// What a lock file left beside the game file says about its holder.
enum class LockContent {
    Live,     // this test's own process, on this computer, as QLockFile writes it
    Ended,    // a process of this computer that has ended
    Empty,    // nothing: a power cut right after the file was made
    NoNumber, // text without a process number
    ProcessZero,
};

} // namespace

Q_DECLARE_METATYPE(ReadBack)
Q_DECLARE_METATYPE(LockContent)
Q_DECLARE_METATYPE(game_file::Lock::Outcome)
Q_DECLARE_METATYPE(zelmor::test::TargetForm)

class TestGameFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void packedResultIsReadOnce();
    void readBackThatDiffersKeepsTheGameFile_data();
    void readBackThatDiffersKeepsTheGameFile();
    void gameFileHeldOpenIsWaitedFor_data();
    void gameFileHeldOpenIsWaitedFor();
    void lockLeftBehind_data();
    void lockLeftBehind();
    void replacedFilesFollowOnePolicy_data();
    void replacedFilesFollowOnePolicy();
    void fullDiskIsNamed();
    void untouchedCopyIsKeptBeforeTheFirstReplacementOnly();
    void refusedReplacementKeepsNoCopy();
    void copyThatCannotBeKeptIsSaidAndTheChangeLands();

private:
    // The replacement of the game file by the packed result, as the editor's Save asks for it.
    game_file::Replacement replacement() const;
    // Every file in the game's folder: a temporary file left behind shows here.
    QStringList folderFiles() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_game;
    QByteArray m_old;    // the game file as it is
    QByteArray m_edited; // the working copy
};

void TestGameFile::init()
{
    m_dir = zelmor::test::makeScratchDir("game file XXXXXX");
    QVERIFY(m_dir->isValid());
    m_game = m_dir->filePath("unnamed_1165.bin");
    m_old = wesys_fixture::container(WorkingCopyBuilder().bytes());
    m_edited = WorkingCopyBuilder().name(0, "Edited").bytes();
    QVERIFY(writeFile(m_game, m_old));
    QVERIFY(writeFile(m_game + ".unzlib", m_edited));
}

void TestGameFile::cleanup()
{
    zelmor::setReplaceAfterWriteHookForTests(nullptr);
}

game_file::Replacement TestGameFile::replacement() const
{
    return {m_game, m_game + ".unzlib", m_edited.size(), m_game + ".unzlib.zlib",
            m_dir->filePath("zlib2.dll")};
}

QStringList TestGameFile::folderFiles() const
{
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void TestGameFile::packedResultIsReadOnce()
{
    // The packed result is a FIFO: the first reader gets the good container, any later reader a
    // container of other bytes. Reading the result again after the check would write bytes
    // nobody checked.
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoFifos);
#ifndef Q_OS_WIN
    const QByteArray fifo = QFile::encodeName(m_game + ".unzlib.zlib");
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray checked = wesys_fixture::container(m_edited);
    const QByteArray other =
        wesys_fixture::container(WorkingCopyBuilder().name(0, "Other").bytes());
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        // Opened for writing without blocking, a FIFO refuses (ENXIO) while no reader has it
        // open; a reader that opens it waits for a writer.
        bool readerGone = false;
        bool servedChecked = false;
        while (!stop) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                readerGone = readerGone || (servedChecked && errno == ENXIO);
                ::usleep(1000);
                continue;
            }
            // The first reader gets the checked bytes; one that comes after it has closed gets
            // the others; one still reading gets no more.
            const QByteArray *bytes = !servedChecked ? &checked : readerGone ? &other : nullptr;
            if (bytes) {
                ::fcntl(fd, F_SETFL, 0);
                if (::write(fd, bytes->constData(), size_t(bytes->size())) != bytes->size())
                    qWarning("the FIFO took only part of the bytes");
                servedChecked = true;
                readerGone = false;
            }
            ::close(fd);
            ::usleep(1000);
        }
    });
    QString error;
    game_file::Fault fault = game_file::Fault::None;
    const bool replaced = game_file::replaceChecked(replacement(), &error, &fault);
    // A second reader, if any, has had time to open the FIFO.
    QTest::qWait(200);
    stop = true;
    writer.join();
    QVERIFY2(replaced, qPrintable(error));
    QCOMPARE(zelmor::test::unpackGameFile(m_game), m_edited);
#endif
}

void TestGameFile::readBackThatDiffersKeepsTheGameFile_data()
{
    QTest::addColumn<ReadBack>("fault");
    QTest::addColumn<QString>("words");
    QTest::newRow("one byte differs")
        << ReadBack::ByteFlipped << "did not read back as it was written (is the disk full";
    QTest::newRow("cut short") << ReadBack::CutShort
                               << "did not read back as it was written (is the disk full";
    QTest::newRow("gone before the read-back") << ReadBack::Gone << "cannot be read back";
}

void TestGameFile::readBackThatDiffersKeepsTheGameFile()
{
    // The write and its flush succeed; what the disk gives back is not what was written.
    QFETCH(ReadBack, fault);
    QFETCH(QString, words);
    const QByteArray packed = wesys_fixture::container(m_edited);
    QVERIFY(writeFile(m_game + ".unzlib.zlib", packed));
    QStringList seen;
    zelmor::setReplaceAfterWriteHookForTests([&](const QString &newFile) {
        // The untouched copy, kept in the data folder before the game file is replaced, is
        // written the same way: only the game file's disk misbehaves here.
        if (!newFile.startsWith(QFileInfo(m_game).canonicalFilePath() + "."))
            return;
        seen.append(newFile);
        QFile file(newFile);
        switch (fault) {
        case ReadBack::ByteFlipped: {
            QByteArray bytes = readFile(newFile);
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
            QVERIFY(writeFile(newFile, bytes));
        } break;
        case ReadBack::CutShort:
            QVERIFY(file.resize(packed.size() / 2));
            break;
        case ReadBack::Gone:
            QVERIFY(file.remove());
            break;
        }
    });
    QString error;
    game_file::Fault where = game_file::Fault::None;
    QVERIFY(!game_file::replaceChecked(replacement(), &error, &where));
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.at(0).startsWith(QFileInfo(m_game).canonicalFilePath() + "."),
             qPrintable(seen.at(0)));
    QCOMPARE(where, game_file::Fault::GameFile);
    QVERIFY2(error.contains(QDir::toNativeSeparators(m_game) + " could not be replaced") &&
                 error.contains(words),
             qPrintable(error));
    QCOMPARE(readFile(m_game), m_old);
    // No new file is left beside the game file; the packed result stays for the next Save.
    QCOMPARE(folderFiles(), QStringList({"unnamed_1165.bin", "unnamed_1165.bin.unzlib",
                                         "unnamed_1165.bin.unzlib.zlib"}));

    // Once the disk behaves, the same replacement goes through.
    zelmor::setReplaceAfterWriteHookForTests(nullptr);
    QVERIFY2(game_file::replaceChecked(replacement(), &error), qPrintable(error));
    QCOMPARE(readFile(m_game), packed);
}

void TestGameFile::gameFileHeldOpenIsWaitedFor_data()
{
#ifndef Q_OS_WIN
    QSKIP("Linux replaces a file that another program holds open");
#endif
    // share: how the other program shares the file it holds; heldMs: when it lets go.
    QTest::addColumn<int>("share");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<bool>("replaced");
#ifdef Q_OS_WIN
    QTest::newRow("shared for reading, as the game holds it, for 0.5 s")
        << int(FILE_SHARE_READ) << 500 << true;
    QTest::newRow("not shared, for 0.5 s") << 0 << 500 << true;
    // As an indexer or an antivirus program opens a file: sharing everything.
    QTest::newRow("shared for everything, for 0.5 s")
        << int(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) << 500 << true;
    QTest::newRow("shared for reading, throughout") << int(FILE_SHARE_READ) << 6000 << false;
#endif
}

void TestGameFile::gameFileHeldOpenIsWaitedFor()
{
#ifdef Q_OS_WIN
    QFETCH(int, share);
    QFETCH(int, heldMs);
    QFETCH(bool, replaced);
    const HANDLE held =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(m_game.utf16()), GENERIC_READ, DWORD(share),
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    std::thread letGo([held, heldMs] {
        ::Sleep(DWORD(heldMs));
        ::CloseHandle(held);
    });
    const QByteArray packed = wesys_fixture::container(m_edited);
    QString why;
    // A window's repaints and progress run on timers: they must go on while the file is waited
    // for, as a frozen window would not.
    int ticks = 0;
    QTimer ticking;
    ticking.setInterval(50);
    connect(&ticking, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticking.start();
    QElapsedTimer clock;
    clock.start();
    zelmor::ReplaceRefusal refusal = zelmor::ReplaceRefusal::Other;
    const bool ok = zelmor::replaceFileWhole(m_game, packed, &why, &refusal);
    const qint64 took = clock.elapsed();
    ticking.stop();
    letGo.join();
    if (took >= 400)
        QVERIFY2(ticks >= took / 200,
                 qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(took)));
    if (replaced) {
        QVERIFY2(ok, qPrintable(why));
        QVERIFY(refusal == zelmor::ReplaceRefusal::None);
        QCOMPARE(readFile(m_game), packed);
        // A holder that does not share deletion is waited for; one that does may see the file
        // replaced under its hands, as Windows allows.
        if (!(share & FILE_SHARE_DELETE))
            QVERIFY2(took >= heldMs - 100, qPrintable(QString::number(took)));
    } else {
        QVERIFY(!ok);
        // The fact only: what to do about it (close the game, close the spreadsheet) is the
        // caller's to say, who knows whose file it is.
        QVERIFY2(why.contains("another program has the file open"), qPrintable(why));
        QVERIFY(refusal == zelmor::ReplaceRefusal::InUse);
        QCOMPARE(readFile(m_game), m_old);
        // Given up after about two seconds, not at once.
        QVERIFY2(took >= 1900, qPrintable(QString::number(took)));
    }
    QCOMPARE(folderFiles(), QStringList({"unnamed_1165.bin", "unnamed_1165.bin.unzlib"}));
#endif
}

void TestGameFile::lockLeftBehind_data()
{
    QTest::addColumn<LockContent>("content");
    QTest::addColumn<int>("ageSeconds"); // how long ago the lock file was last written
    QTest::addColumn<game_file::Lock::Outcome>("outcome");
    using Outcome = game_file::Lock::Outcome;
    constexpr int kDays = 3 * 24 * 3600;
    // An editor left open over a weekend: however old its lock, the program lives.
    QTest::newRow("live holder, three days old") << LockContent::Live << kDays << Outcome::Held;
    QTest::newRow("live holder, just written") << LockContent::Live << 0 << Outcome::Held;
    QTest::newRow("ended holder, just written") << LockContent::Ended << 0 << Outcome::Taken;
    // A power cut right after the lock file was made: nobody can hold it once it is older than
    // any holder takes to write it; until then it may be a holder writing it right now.
    QTest::newRow("empty, a minute old") << LockContent::Empty << 60 << Outcome::Taken;
    QTest::newRow("empty, three days old") << LockContent::Empty << kDays << Outcome::Taken;
    QTest::newRow("empty, just made") << LockContent::Empty << 0 << Outcome::Failed;
    QTest::newRow("no process number, a minute old")
        << LockContent::NoNumber << 60 << Outcome::Taken;
    QTest::newRow("process 0, a minute old") << LockContent::ProcessZero << 60 << Outcome::Taken;
    QTest::newRow("process 0, just written") << LockContent::ProcessZero << 0 << Outcome::Failed;
}

void TestGameFile::lockLeftBehind()
{
    QFETCH(LockContent, content);
    QFETCH(int, ageSeconds);
    QFETCH(game_file::Lock::Outcome, outcome);
    // What QLockFile writes for this process on this computer (its number, its name, the host,
    // the machine's and the boot's ids), made aside and then let go.
    QByteArray live;
    {
        QLockFile probe(m_dir->filePath("probe.lock"));
        QVERIFY(probe.tryLock(0));
        live = readFile(m_dir->filePath("probe.lock"));
    }
    const QByteArray ourNumber = QByteArray::number(QCoreApplication::applicationPid());
    QVERIFY(live.startsWith(ourNumber + "\n"));
    QByteArray bytes;
    switch (content) {
    case LockContent::Live:
        bytes = live;
        break;
    case LockContent::Ended: {
        QProcess ended;
        ended.start(QCoreApplication::applicationFilePath(), {"-functions"});
        QVERIFY(ended.waitForStarted(20000));
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(20000));
        bytes = QByteArray::number(pid) + live.mid(ourNumber.size());
    } break;
    case LockContent::Empty:
        break;
    case LockContent::NoNumber:
        bytes = "zelmor\n";
        break;
    case LockContent::ProcessZero:
        bytes = "0" + live.mid(ourNumber.size());
        break;
    }
    const QString lockFile = game_file::lockPath(m_game);
    QVERIFY(writeFile(lockFile, bytes));
    {
        QFile dated(lockFile);
        QVERIFY(dated.open(QIODevice::ReadWrite));
        QVERIFY(dated.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                  QFileDevice::FileModificationTime));
    }

    game_file::Lock lock;
    QString error;
    QCOMPARE(lock.take(m_game, &error), outcome);
    QVERIFY2(!error.contains("process 0"), qPrintable(error));
    switch (outcome) {
    case game_file::Lock::Outcome::Held:
        QCOMPARE(lock.holderPid(), QCoreApplication::applicationPid());
        QVERIFY(!lock.isTaken());
        QCOMPARE(readFile(lockFile), bytes);
        break;
    case game_file::Lock::Outcome::Taken:
        QVERIFY(lock.isTaken());
        QVERIFY(readFile(lockFile).startsWith(ourNumber + "\n"));
        lock.release();
        QVERIFY(!QFile::exists(lockFile));
        break;
    case game_file::Lock::Outcome::Failed:
        // The user learns which file to delete, and nothing of it is touched.
        QVERIFY2(error.contains("delete " + QDir::toNativeSeparators(lockFile)) &&
                     error.contains("nothing was changed"),
                 qPrintable(error));
        QCOMPARE(readFile(lockFile), bytes);
        break;
    }
    // Qt's own guard for removing a stale lock file is gone too.
    QVERIFY(!QFile::exists(lockFile + ".rmlock"));
}

void TestGameFile::replacedFilesFollowOnePolicy_data()
{
    zelmor::test::addReplaceTargetRows();
}

void TestGameFile::replacedFilesFollowOnePolicy()
{
    QFETCH(zelmor::test::TargetForm, form);
    QFETCH(bool, replaced);
    QFETCH(QString, words);
    QString why;
    if (!zelmor::test::canMakeTarget(form, &why))
        QSKIP(qPrintable(why));
    QVERIFY(QFile::remove(m_game));
    const QString elsewhere = m_dir->filePath("elsewhere");
    const QString real = zelmor::test::makeTarget(form, m_game, elsewhere, m_old);
    QVERIFY(!real.isEmpty());
    const QByteArray packed = wesys_fixture::container(m_edited);
    QVERIFY(writeFile(m_game + ".unzlib.zlib", packed));
    const QStringList before = zelmor::test::filesIn(elsewhere);

    QString error;
    game_file::Fault fault = game_file::Fault::None;
    const bool ok = game_file::replaceChecked(replacement(), &error, &fault);
    const QByteArray after = readFile(real);
    zelmor::test::makeWritable(real);
    if (replaced) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(after, packed);
    } else {
        QVERIFY(!ok);
        QCOMPARE(fault, game_file::Fault::GameFile);
        QVERIFY2(error.contains(QDir::toNativeSeparators(m_game) + " could not be replaced") &&
                     error.contains(words),
                 qPrintable(error));
        QCOMPARE(after, m_old);
    }
    QVERIFY(zelmor::test::keepsForm(form, m_game, real));
    // No new file stays, beside the link or beside its target.
    QCOMPARE(zelmor::test::filesIn(elsewhere), before);
    QStringList here{"unnamed_1165.bin", "unnamed_1165.bin.unzlib"};
    if (!ok)
        here.append("unnamed_1165.bin.unzlib.zlib");
    QCOMPARE(folderFiles(), here);
}

void TestGameFile::fullDiskIsNamed()
{
    // The game file lies on a disk that is full; its working copy and the packed result are
    // elsewhere. Qt alone says "Unknown error" here.
    zelmor::test::FullDisk disk(m_dir->filePath("small disk"));
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    const QString game = disk.folder() + "/unnamed_1165.bin";
    QVERIFY(disk.put("unnamed_1165.bin", m_old));
    QVERIFY(disk.fill());
    QVERIFY(writeFile(m_game + ".unzlib.zlib", wesys_fixture::container(m_edited)));
    QString error;
    QVERIFY(!game_file::replaceChecked(
        {game, m_game + ".unzlib", m_edited.size(), m_game + ".unzlib.zlib", m_game}, &error));
    QVERIFY2(error.contains("could not be replaced: the disk that holds the folder " +
                            QDir::toNativeSeparators(disk.folder()) + " is full") &&
                 error.contains("free some space there, then save again"),
             qPrintable(error));
    QCOMPARE(readFile(game), m_old);

    // A disk that takes the first part of a write and then is full: Qt reports no error of its
    // own for the part written.
    QVERIFY(disk.fill(4096));
    QString why;
    zelmor::ReplaceRefusal refusal = zelmor::ReplaceRefusal::None;
    QVERIFY(!zelmor::replaceFileWhole(game, QByteArray(256 * 1024, 'x'), &why, &refusal));
    QVERIFY2(why.startsWith("the disk that holds the folder " +
                            QDir::toNativeSeparators(disk.folder()) + " is full"),
             qPrintable(why));
    QCOMPARE(refusal, zelmor::ReplaceRefusal::DiskFull);
    QCOMPARE(readFile(game), m_old);
    QCOMPARE(zelmor::test::filesIn(disk.folder()), QStringList({".filler", "unnamed_1165.bin"}));
}

void TestGameFile::untouchedCopyIsKeptBeforeTheFirstReplacementOnly()
{
    // The data folder is the scratch one (the tests' XDG_DATA_HOME), and the game file a new path.
    QVERIFY2(!zelmor::untouched_copy::isKept(m_game), qPrintable(m_game));
    QVERIFY(writeFile(m_game + ".unzlib.zlib", wesys_fixture::container(m_edited)));
    QString error;
    QString warning = "left from before";
    QVERIFY2(game_file::replaceChecked(replacement(), &error, nullptr, &warning),
             qPrintable(error));
    QCOMPARE(warning, QString());
    const QString kept = zelmor::untouched_copy::kept(m_game);
    QVERIFY2(!kept.isEmpty(), "no untouched copy was kept");
    QCOMPARE(readFile(kept), m_old);
    QVERIFY(!kept.startsWith(m_dir->path()));
    QCOMPARE(folderFiles(), QStringList({"unnamed_1165.bin", "unnamed_1165.bin.unzlib"}));

    // A later replacement leaves the copy as the first one kept it.
    const QByteArray first = readFile(m_game);
    m_edited = WorkingCopyBuilder().name(0, "Edited again").bytes();
    QVERIFY(writeFile(m_game + ".unzlib", m_edited));
    QVERIFY(writeFile(m_game + ".unzlib.zlib", wesys_fixture::container(m_edited)));
    QVERIFY2(game_file::replaceChecked(replacement(), &error, nullptr, &warning),
             qPrintable(error));
    QCOMPARE(warning, QString());
    QVERIFY(readFile(m_game) != first);
    QCOMPARE(readFile(kept), m_old);
}

void TestGameFile::refusedReplacementKeepsNoCopy()
{
    // A result that does not unpack to the working copy is refused before the game file could
    // change: there is nothing yet to keep a copy from before.
    QVERIFY(writeFile(m_game + ".unzlib.zlib",
                      wesys_fixture::container(WorkingCopyBuilder().name(0, "Other").bytes())));
    QString error;
    QString warning;
    game_file::Fault fault = game_file::Fault::None;
    QVERIFY(!game_file::replaceChecked(replacement(), &error, &fault, &warning));
    QCOMPARE(fault, game_file::Fault::PackedResult);
    QVERIFY(!zelmor::untouched_copy::isKept(m_game));
    QVERIFY(!QFileInfo::exists(zelmor::untouched_copy::keptPath(m_game)));
}

void TestGameFile::copyThatCannotBeKeptIsSaidAndTheChangeLands()
{
    // The data folder lies under a file: no folder can be made there.
    if (zelmor::test::kOnWindows)
        QSKIP("Windows takes the data folder from the user's profile, not from XDG_DATA_HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString blocker = m_dir->filePath("not a folder");
    QVERIFY(writeFile(blocker, "a file"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    QVERIFY(writeFile(m_game + ".unzlib.zlib", wesys_fixture::container(m_edited)));
    QString error;
    QString warning;
    const bool replaced = game_file::replaceChecked(replacement(), &error, nullptr, &warning);
    const bool keptThere = zelmor::untouched_copy::isKept(m_game);
    qputenv("XDG_DATA_HOME", dataHome);
    QVERIFY2(replaced, qPrintable(error));
    QVERIFY2(warning.startsWith("No untouched copy of " + QDir::toNativeSeparators(m_game) +
                                " could be kept: the folder ") &&
                 warning.contains(QDir::toNativeSeparators(blocker)) &&
                 warning.endsWith("cannot be made."),
             qPrintable(warning));
    QVERIFY(!keptThere);
    QCOMPARE(readFile(m_game), wesys_fixture::container(m_edited));
    QCOMPARE(readFile(blocker), QByteArray("a file"));
    // Where a copy can be kept again, the next replacement keeps the game file as it is then.
    QVERIFY(!zelmor::untouched_copy::isKept(m_game));
}

QTEST_GUILESS_MAIN(TestGameFile)
#include "tst_game_file.moc"
