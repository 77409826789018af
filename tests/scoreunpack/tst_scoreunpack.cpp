// Runs copies of ScoreUnpack from a scratch "program folder" with a scratch current folder,
// next to either a stand-in zlib2.dll that records its runs or the real one.

#include "platform.h"
#include "programs.h"
#include "test_files.h"
#include "wesys_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

using zelmor::test::makeScratchDir;
using zelmor::test::readFile;
using zelmor::test::writeFile;

namespace {

QStringList recordsEndingWith(const QString &folder, const QString &suffix)
{
    return QDir(folder).entryList({"run.*" + suffix}, QDir::Files, QDir::Name);
}

} // namespace

class TestScoreUnpack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startsToolAndEndsWithoutWaiting();
    void callerReadingOutputIsNotHeldUp();
    void startsToolOncePerRun();
    void findsTool_data();
    void findsTool();
    void reportsMissingTool();
    void reportsToolThatCannotStart();
    void unpacksWithRealTool();

private:
    // Puts a stand-in tool labelled `label` into `folder`: it records who it is, its working
    // folder and its arguments, then holds until the test creates the release file (at most
    // 20 s), so the test can see ScoreUnpack end while it runs.
    void addFakeTool(const QString &folder, const QString &label);
    // Runs the copy of ScoreUnpack in the current folder; false when it did not end by itself.
    bool runScoreUnpack(int *exitCode, QByteArray *errors);
    QString canonical(const QString &path) const { return QFileInfo(path).canonicalFilePath(); }

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_programFolder;
    QString m_program;
    QString m_currentFolder;
    QString m_records;
};

void TestScoreUnpack::init()
{
    m_root = makeScratchDir();
    QVERIFY(m_root->isValid());
    m_programFolder = m_root->filePath("program");
    m_currentFolder = m_root->filePath("current");
    m_records = m_root->filePath("records");
    for (const QString &folder : {m_programFolder, m_currentFolder, m_records})
        QVERIFY(QDir().mkpath(folder));
    // The build's own name, which on Windows ends in .exe.
    m_program = m_programFolder + "/" + QFileInfo(QStringLiteral(SCOREUNPACK_PROGRAM)).fileName();
    QVERIFY(QFile::copy(QStringLiteral(SCOREUNPACK_PROGRAM), m_program));
}

void TestScoreUnpack::addFakeTool(const QString &folder, const QString &label)
{
    const QString tool = zelmor::test::writeStandInTool(folder + "/zlib2.dll");
    QVERIFY(
        zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack,
                                      {"record " + label + " " + m_records,
                                       "hold " + m_records + "/release", "ended " + m_records}));
}

bool TestScoreUnpack::runScoreUnpack(int *exitCode, QByteArray *errors)
{
    // The stand-in holds for up to 20 s, so ending within 10 s means ScoreUnpack did not wait.
    zelmor::test::RunOptions options;
    options.folder = m_currentFolder;
    options.timeoutMs = 10000;
    const zelmor::test::ProgramRun ran = zelmor::test::runProgram(m_program, {}, options);
    *exitCode = ran.exitCode;
    *errors = ran.errors;
    return ran.exitCode != -1;
}

void TestScoreUnpack::startsToolAndEndsWithoutWaiting()
{
    addFakeTool(m_programFolder, "program");
    int exitCode = -1;
    QByteArray errors;
    QVERIFY(runScoreUnpack(&exitCode, &errors));
    QCOMPARE(errors, QByteArray());
    QCOMPARE(exitCode, 0);
    QCOMPARE(recordsEndingWith(m_records, ".ended"), QStringList());

    QTRY_COMPARE_WITH_TIMEOUT(recordsEndingWith(m_records, ".started").size(), 1, 10000);
    const QString record = m_records + "/" + recordsEndingWith(m_records, ".started").first();
    const QByteArray expected = "copy=program\ncwd=" + canonical(m_currentFolder).toUtf8() +
                                "\nargc=2\narg=scoreboard.bin\narg=-d\n";
    QCOMPARE(readFile(record), expected);

    QVERIFY(writeFile(m_records + "/release", QByteArray()));
    QTRY_COMPARE_WITH_TIMEOUT(recordsEndingWith(m_records, ".ended").size(), 1, 10000);
}

// A caller that reads ScoreUnpack's output to its end (a pipeline, a command substitution) sees
// that end when ScoreUnpack ends, even though the tool still runs: the tool must not inherit it.
void TestScoreUnpack::callerReadingOutputIsNotHeldUp()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoPosixPipes);
#ifndef Q_OS_WIN
    addFakeTool(m_programFolder, "program");
    int output[2];
    QCOMPARE(::pipe2(output, O_CLOEXEC), 0);
    const int writeEnd = output[1];
    QProcess process;
    process.setProgram(m_program);
    process.setWorkingDirectory(m_currentFolder);
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    process.start();
    ::close(writeEnd);
    const bool ended = process.waitForFinished(10000);
    // Only once the tool runs could it hold the pipe.
    QTRY_COMPARE_WITH_TIMEOUT(recordsEndingWith(m_records, ".started").size(), 1, 10000);

    pollfd readEnd = {output[0], POLLIN, 0};
    const int ready = ::poll(&readEnd, 1, 10000);
    char byte = 0;
    const ssize_t got = ready == 1 ? ::read(output[0], &byte, 1) : -1;
    const QStringList endedBeforeRelease = recordsEndingWith(m_records, ".ended");
    ::close(output[0]);
    QVERIFY(writeFile(m_records + "/release", QByteArray()));
    QTRY_COMPARE_WITH_TIMEOUT(recordsEndingWith(m_records, ".ended").size(), 1, 10000);

    QVERIFY(ended);
    QCOMPARE(process.exitCode(), 0);
    // The end of the output came while the tool was still holding for its release.
    QCOMPARE(ready, 1);
    QCOMPARE(got, ssize_t(0));
    QCOMPARE(endedBeforeRelease, QStringList());
#endif
}

void TestScoreUnpack::startsToolOncePerRun()
{
    addFakeTool(m_programFolder, "program");
    QVERIFY(writeFile(m_records + "/release", QByteArray()));
    for (int run = 1; run <= 2; ++run) {
        int exitCode = -1;
        QByteArray errors;
        QVERIFY(runScoreUnpack(&exitCode, &errors));
        QCOMPARE(exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(recordsEndingWith(m_records, ".ended").size(), run, 10000);
    }
    QCOMPARE(recordsEndingWith(m_records, ".started").size(), 2);
}

void TestScoreUnpack::findsTool_data()
{
    QTest::addColumn<bool>("inProgramFolder");
    QTest::addColumn<bool>("inCurrentFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("program folder only") << true << false << "program";
    QTest::newRow("current folder only") << false << true << "current";
    QTest::newRow("both: program folder wins") << true << true << "program";
}

void TestScoreUnpack::findsTool()
{
    QFETCH(bool, inProgramFolder);
    QFETCH(bool, inCurrentFolder);
    QFETCH(QString, expected);
    if (inProgramFolder)
        addFakeTool(m_programFolder, "program");
    if (inCurrentFolder)
        addFakeTool(m_currentFolder, "current");
    QVERIFY(writeFile(m_records + "/release", QByteArray()));

    int exitCode = -1;
    QByteArray errors;
    QVERIFY(runScoreUnpack(&exitCode, &errors));
    QCOMPARE(exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(recordsEndingWith(m_records, ".ended").size(), 1, 10000);
    const QString record = m_records + "/" + recordsEndingWith(m_records, ".started").first();
    QVERIFY(readFile(record).startsWith("copy=" + expected.toUtf8() + "\n"));
}

void TestScoreUnpack::reportsMissingTool()
{
    int exitCode = -1;
    QByteArray errors;
    QVERIFY(runScoreUnpack(&exitCode, &errors));
    QVERIFY(exitCode != 0);
    QCOMPARE(errors.count('\n'), 1);
    for (const QString &folder : {m_programFolder, m_currentFolder}) {
        const QByteArray looked =
            QDir::toNativeSeparators(canonical(folder) + "/zlib2.dll").toUtf8();
        QVERIFY2(errors.contains(looked), errors.constData());
    }

    // Started in its own folder, as a double-click does: that one place, named once.
    m_currentFolder = m_programFolder;
    QVERIFY(runScoreUnpack(&exitCode, &errors));
    QVERIFY(exitCode != 0);
    const QByteArray looked =
        QDir::toNativeSeparators(canonical(m_programFolder) + "/zlib2.dll").toUtf8();
    QVERIFY2(errors.count(looked) == 1, errors.constData());
}

// A zlib2.dll that exists but may not be executed is reported, with its path.
void TestScoreUnpack::reportsToolThatCannotStart()
{
    const QString tool = m_programFolder + "/zlib2.dll";
    QVERIFY(writeFile(tool, "not a program"));
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner));

    int exitCode = -1;
    QByteArray errors;
    QVERIFY(runScoreUnpack(&exitCode, &errors));
    QVERIFY(exitCode != 0);
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.contains(QDir::toNativeSeparators(canonical(tool)).toUtf8()),
             errors.constData());
}

void TestScoreUnpack::unpacksWithRealTool()
{
    QVERIFY(QFile::copy(QStringLiteral(ZLIB2_TOOL), m_programFolder + "/zlib2.dll"));
    const QByteArray data = wesys_fixture::mixedData(100000, 8);
    QVERIFY(writeFile(m_currentFolder + "/scoreboard.bin", wesys_fixture::container(data)));

    int exitCode = -1;
    QByteArray errors;
    QVERIFY(runScoreUnpack(&exitCode, &errors));
    QCOMPARE(errors, QByteArray());
    QCOMPARE(exitCode, 0);
    // The tool renames its output into place only once complete, so existing means finished.
    const QString output = m_currentFolder + "/scoreboard.bin.unzlib";
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(output), 30000);
    QVERIFY(readFile(output) == data);
}

QTEST_GUILESS_MAIN(TestScoreUnpack)
#include "tst_scoreunpack.moc"
