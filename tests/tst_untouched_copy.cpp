// The untouched copy of a game file: one folder for both programs, one copy per game file (a
// link or another spelling finds the same one, a namesake elsewhere has its own), made once and
// never replaced but by keepNow, byte for byte the game file; and when it cannot be made, a
// warning that says why, with nothing half-written. Every copy goes to QStandardPaths' test
// folder under a scratch home: initTestCase fails before any test runs when the folder is not
// there, so no test can write into the user's real data folder.

#include "platform.h"
#include "programs.h"
#include "replace_targets.h"
#include "tables/team_source.h"
#include "test_files.h"
#include "untouched_copy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using zelmor::test::readFile;
using zelmor::test::writeFile;
namespace untouched_copy = zelmor::untouched_copy;

class TestUntouchedCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneFolderForBothPrograms();
    void keptOnceNeverReplaced();
    void keepNowReplacesAndSaysWhat_data();
    void keepNowReplacesAndSaysWhat();
    void namesakesElsewhereHaveTheirOwn();
    void otherNamesFindTheSameCopy_data();
    void otherNamesFindTheSameCopy();
    void refusedGameFiles_data();
    void refusedGameFiles();
    void unwritableFolderWarnsAndWritesNothing();
    void fullDiskWarnsAndWritesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_game;
    QByteArray m_bytes;
};

void TestUntouchedCopy::initTestCase()
{
    m_home = zelmor::test::makeScratchDir();
    QVERIFY(m_home->isValid());
    // Test mode puts the data folder under a scratch home (on Windows, in a test folder of the
    // user's profile).
    zelmor::test::useScratchDataFolder(m_home->path());
    m_folder = untouched_copy::folder();
    QVERIFY2(m_folder.contains("/.qttest/") || m_folder.contains("/qttest/"), qPrintable(m_folder));
    if (!zelmor::test::kOnWindows)
        QVERIFY2(m_folder.startsWith(m_home->path() + '/'), qPrintable(m_folder));
}

void TestUntouchedCopy::init()
{
    QDir(m_folder).removeRecursively();
    m_dir = zelmor::test::makeScratchDir();
    QVERIFY(m_dir->isValid());
    m_game = m_dir->filePath("unnamed_1165.bin");
    // Every byte value, and more than one read step of the bounded read.
    m_bytes.clear();
    for (int i = 0; i < 100 * 1024; ++i)
        m_bytes.append(char((i * 7 + i / 256) & 0xFF));
    QVERIFY(writeFile(m_game, m_bytes));
}

void TestUntouchedCopy::cleanup()
{
    zelmor::test::setFolderReadOnly(m_folder, false);
    QDir(m_folder).removeRecursively();
}

void TestUntouchedCopy::oneFolderForBothPrograms()
{
    const QString application = QCoreApplication::applicationName();
    const QString organization = QCoreApplication::organizationName();
    QStringList seen;
    for (const char *program : {"ZelmorEdit", "zelmor-teams"}) {
        for (const char *owner : {"", "Someone"}) {
            QCoreApplication::setApplicationName(program);
            QCoreApplication::setOrganizationName(owner);
            seen.append(untouched_copy::folder());
        }
    }
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setOrganizationName(organization);
    QCOMPARE(seen, QStringList(4, m_folder));
    QVERIFY2(m_folder.endsWith("/ZelmorEdit/untouched"), qPrintable(m_folder));
    // ZelmorEdit's own data location, as Qt names it.
    QCoreApplication::setApplicationName("ZelmorEdit");
    const QString editors = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(application);
    QCOMPARE(m_folder, editors + "/untouched");
}

void TestUntouchedCopy::keptOnceNeverReplaced()
{
    QVERIFY(!untouched_copy::isKept(m_game));
    const QString path = untouched_copy::keptPath(m_game);
    QVERIFY(path.startsWith(m_folder + '/'));
    QVERIFY(!path.startsWith(m_dir->path()));
    QVERIFY2(QFileInfo(path).fileName().startsWith("unnamed_1165-") && path.endsWith(".bin"),
             qPrintable(path));

    QString warning;
    QVERIFY2(untouched_copy::keepBeforeFirstChange(m_game, &warning), qPrintable(warning));
    QCOMPARE(untouched_copy::kept(m_game), path);
    QCOMPARE(readFile(path), m_bytes);
    QVERIFY(
        readFile(untouched_copy::recordPath(m_game))
            .contains(QDir::toNativeSeparators(QFileInfo(m_game).canonicalFilePath()).toUtf8()));
    // The copy and its record, nothing else: no lock, no new file left beside them.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The game file changes; a second keep leaves the copy as it was before the first change.
    const QByteArray changed = QByteArray(m_bytes).replace(0, 5, "SAVED");
    QVERIFY(writeFile(m_game, changed));
    QVERIFY2(untouched_copy::keepBeforeFirstChange(m_game, &warning), qPrintable(warning));
    QCOMPARE(readFile(path), m_bytes);
}

void TestUntouchedCopy::keepNowReplacesAndSaysWhat_data()
{
    QTest::addColumn<bool>("keptBefore");
    QTest::addColumn<QString>("words");
    QTest::newRow("over a kept copy") << true
                                      << QString("It replaced the untouched copy kept on %1")
                                             .arg(QDate::currentDate().toString(Qt::ISODate));
    QTest::newRow("none kept yet") << false << QString("No untouched copy was kept before.");
}

void TestUntouchedCopy::keepNowReplacesAndSaysWhat()
{
    QFETCH(bool, keptBefore);
    QFETCH(QString, words);
    QString message;
    if (keptBefore)
        QVERIFY(untouched_copy::keepBeforeFirstChange(m_game, &message));
    const QByteArray patched = m_bytes.left(5000) + "after a new official patch";
    QVERIFY(writeFile(m_game, patched));
    QString note;
    QVERIFY2(untouched_copy::keepNow(m_game, &note, &message), qPrintable(message));
    QVERIFY2(note.contains(words), qPrintable(note));
    if (keptBefore)
        QVERIFY2(note.contains(QString("(%1 bytes)").arg(m_bytes.size())), qPrintable(note));
    QCOMPARE(readFile(untouched_copy::kept(m_game)), patched);
    // And what keepNow kept, the next first change keeps.
    QVERIFY(writeFile(m_game, m_bytes));
    QVERIFY(untouched_copy::keepBeforeFirstChange(m_game, &message));
    QCOMPARE(readFile(untouched_copy::kept(m_game)), patched);
}

void TestUntouchedCopy::namesakesElsewhereHaveTheirOwn()
{
    QVERIFY(QDir(m_dir->path()).mkdir("other install"));
    const QString other = m_dir->filePath("other install/unnamed_1165.bin");
    const QByteArray otherBytes = "the other install's game file";
    QVERIFY(writeFile(other, otherBytes));
    QString warning;
    QVERIFY(untouched_copy::keepBeforeFirstChange(m_game, &warning));
    QVERIFY(!untouched_copy::isKept(other));
    QVERIFY(untouched_copy::keepBeforeFirstChange(other, &warning));
    QVERIFY(untouched_copy::kept(other) != untouched_copy::kept(m_game));
    QCOMPARE(readFile(untouched_copy::kept(m_game)), m_bytes);
    QCOMPARE(readFile(untouched_copy::kept(other)), otherBytes);
}

void TestUntouchedCopy::otherNamesFindTheSameCopy_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"other spelling", "symbolic link", "capitals", "short name"})
        QTest::newRow(kind) << QString(kind);
}

void TestUntouchedCopy::otherNamesFindTheSameCopy()
{
    QFETCH(QString, kind);
    QString why;
    const QString name = zelmor::test::otherNameOf(kind, m_game, &why);
    if (name.isEmpty())
        QSKIP(qPrintable(why));
    QCOMPARE(untouched_copy::keptPath(name), untouched_copy::keptPath(m_game));
    QString warning;
    QVERIFY(untouched_copy::keepBeforeFirstChange(name, &warning));
    QCOMPARE(untouched_copy::kept(m_game), untouched_copy::keptPath(m_game));
    QCOMPARE(readFile(untouched_copy::kept(m_game)), m_bytes);
}

void TestUntouchedCopy::refusedGameFiles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("words");
    QTest::newRow("a named pipe") << "fifo"
                                  << "it is a named pipe (FIFO), not a file";
    QTest::newRow("a link to /dev/zero") << "/dev/zero"
                                         << "it is a device, not a file";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder, not a file";
    QTest::newRow("missing") << "missing"
                             << "the game file cannot be read (";
    QTest::newRow("too large") << "too large"
                               << QString("it holds more than %1 MB, more than a game file does")
                                      .arg(zelmor::team_source::kMaxGameFileSize >> 20);
    QTest::newRow("in the folder of copies") << "in the folder"
                                             << "it lies in the folder of untouched copies";
}

void TestUntouchedCopy::refusedGameFiles()
{
    QFETCH(QString, entry);
    QFETCH(QString, words);
    QString game = m_dir->filePath("game.bin");
    if (entry == "too large") {
        // Sparse: its size says too large before a byte is read.
        QFile file(game);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(zelmor::team_source::kMaxGameFileSize + 1));
    } else if (entry == "in the folder") {
        QVERIFY(QDir().mkpath(m_folder));
        game = m_folder + "/unnamed_1165.bin";
        QVERIFY(writeFile(game, m_bytes));
    } else if (entry != "missing") {
        if (const char *why = zelmor::test::cannotMakeNonFile(entry))
            QSKIP(why);
        QVERIFY(zelmor::test::makeNonFile(entry, game));
    }
    const QStringList before = zelmor::test::filesIn(m_folder);
    QString warning;
    QVERIFY(!untouched_copy::keepBeforeFirstChange(game, &warning));
    QVERIFY2(warning.startsWith(QString("No untouched copy of %1 could be kept: ")
                                    .arg(QDir::toNativeSeparators(game))) &&
                 warning.contains(words),
             qPrintable(warning));
    QVERIFY(!untouched_copy::isKept(game));
    QCOMPARE(zelmor::test::filesIn(m_folder), before);
    QString note;
    QVERIFY(!untouched_copy::keepNow(game, &note, &warning));
    QVERIFY2(warning.contains(words), qPrintable(warning));
    QCOMPARE(zelmor::test::filesIn(m_folder), before);
}

void TestUntouchedCopy::unwritableFolderWarnsAndWritesNothing()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    // Another game file's copy is there already; this one's is not.
    QVERIFY(writeFile(m_dir->filePath("older.bin"), "older"));
    QString warning;
    QVERIFY(untouched_copy::keepBeforeFirstChange(m_dir->filePath("older.bin"), &warning));
    const QStringList before = zelmor::test::filesIn(m_folder);
    QVERIFY(zelmor::test::setFolderReadOnly(m_folder, true));
    QVERIFY(!untouched_copy::keepBeforeFirstChange(m_game, &warning));
    QVERIFY2(warning.startsWith(QString("No untouched copy of %1 could be kept: ")
                                    .arg(QDir::toNativeSeparators(m_game))) &&
                 warning.contains(QDir::toNativeSeparators(m_folder)),
             qPrintable(warning));
    QVERIFY(!untouched_copy::isKept(m_game));
    QCOMPARE(zelmor::test::filesIn(m_folder), before);
    // keepNow over a kept copy leaves it as it was.
    QString note;
    QVERIFY(!untouched_copy::keepNow(m_dir->filePath("older.bin"), &note, &warning));
    QCOMPARE(readFile(untouched_copy::kept(m_dir->filePath("older.bin"))), QByteArray("older"));
    QCOMPARE(zelmor::test::filesIn(m_folder), before);
}

void TestUntouchedCopy::fullDiskWarnsAndWritesNothing()
{
    zelmor::test::FullDisk disk(m_folder);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    // Room for a lock file and the record, not for the copy.
    QVERIFY(disk.fill(8192));
    const QStringList before = zelmor::test::filesIn(m_folder);
    QString warning;
    QVERIFY(!untouched_copy::keepBeforeFirstChange(m_game, &warning));
    QVERIFY2(warning.startsWith(QString("No untouched copy of %1 could be kept: ")
                                    .arg(QDir::toNativeSeparators(m_game))) &&
                 warning.contains("full"),
             qPrintable(warning));
    QVERIFY(!untouched_copy::isKept(m_game));
    QCOMPARE(zelmor::test::filesIn(m_folder), before);
}

QTEST_GUILESS_MAIN(TestUntouchedCopy)
#include "tst_untouched_copy.moc"
