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
    void startsToolAndWaitsForIt();
    void startsToolOncePerRun();
    void findsTool_data();
    void findsTool();
    void reportsMissingTool();
    void reportsToolThatCannotStart();
    void reportsFailingTool_data();
    void reportsFailingTool();
    void unpacksWithRealTool();

private:
    // Puts a stand-in tool labelled `label` into `folder`: it records who it is, its working
    // folder and its arguments, then holds until the test creates the release file (at most
    // 20 s), so the test can see whether ScoreUnpack waits for it.
    void addFakeTool(const QString &folder, const QString &label);
    // Runs the copy of ScoreUnpack in the current folder; false when it did not end by itself.
    // A stand-in that holds must have been released.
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
    zelmor::test::RunOptions options;
    options.folder = m_currentFolder;
    const zelmor::test::ProgramRun ran = zelmor::test::runProgram(m_program, {}, options);
    *exitCode = ran.exitCode;
    *errors = ran.errors;
    return ran.exitCode != -1;
}

// ScoreUnpack ends only once the tool has: its exit status tells whether scoreboard.bin was
// unpacked.
void TestScoreUnpack::startsToolAndWaitsForIt()
{
    addFakeTool(m_programFolder, "program");
    QProcess process;
    process.setProgram(m_program);
    process.setWorkingDirectory(m_currentFolder);
    QVERIFY(zelmor::test::startProgram(process));
    QTRY_COMPARE_WITH_TIMEOUT(recordsEndingWith(m_records, ".started").size(), 1, 10000);
    const QString record = m_records + "/" + recordsEndingWith(m_records, ".started").first();
    const QByteArray expected = "copy=program\ncwd=" + canonical(m_currentFolder).toUtf8() +
                                "\nargc=2\narg=scoreboard.bin\narg=-d\n";
    QCOMPARE(readFile(record), expected);
    // The tool holds until it is released: ScoreUnpack is still waiting for it.
    QCOMPARE(process.state(), QProcess::Running);

    // The stand-in writes no output: a tool that ends well but leaves nothing is a failure too.
    QVERIFY(writeFile(m_records + "/release", QByteArray()));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(recordsEndingWith(m_records, ".ended").size(), 1);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(errors.contains("ended without writing") && errors.contains("scoreboard.bin.unzlib"),
             errors.constData());
}

void TestScoreUnpack::startsToolOncePerRun()
{
    addFakeTool(m_programFolder, "program");
    QVERIFY(writeFile(m_records + "/release", QByteArray()));
    for (int run = 1; run <= 2; ++run) {
        int exitCode = -1;
        QByteArray errors;
        QVERIFY(runScoreUnpack(&exitCode, &errors));
        QCOMPARE(recordsEndingWith(m_records, ".ended").size(), run);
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
    QCOMPARE(recordsEndingWith(m_records, ".ended").size(), 1);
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

void TestScoreUnpack::reportsFailingTool_data()
{
    // The stand-in's steps (none: the real tool), and what the one line on standard error says.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("says");
    QTest::newRow("scoreboard.bin missing")
        << QStringList()
        << QStringList{"scoreboard.bin was not unpacked", "exit code 1",
                       "The tool said: zlib2.dll: cannot open 'scoreboard.bin'"};
    QTest::newRow("tool fails") << QStringList{"say the header is damaged", "exit 3"}
                                << QStringList{"exit code 3", "the header is damaged."};
    QTest::newRow("tool crashes") << QStringList{"crash"} << QStringList{"stopped abnormally"};
}

// The tool's error output went only to its own (minimized) console: ScoreUnpack says what failed.
void TestScoreUnpack::reportsFailingTool()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, says);
    const QString tool = zelmor::test::writeStandInTool(m_programFolder + "/zlib2.dll");
    QVERIFY(zelmor::test::setStandInSteps(tool, zelmor::test::ToolStep::Unpack, steps));
    if (!steps.isEmpty())
        QVERIFY(writeFile(m_currentFolder + "/scoreboard.bin",
                          wesys_fixture::container(wesys_fixture::mixedData(1000))));

    int exitCode = -1;
    QByteArray errors;
    QVERIFY(runScoreUnpack(&exitCode, &errors));
    QCOMPARE(exitCode, 1);
    for (const QString &words : says)
        QVERIFY2(errors.contains(words.toUtf8()), errors.constData());
    QVERIFY(!QFileInfo::exists(m_currentFolder + "/scoreboard.bin.unzlib"));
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
    // Done when ScoreUnpack ends.
    QVERIFY(readFile(m_currentFolder + "/scoreboard.bin.unzlib") == data);
}

QTEST_GUILESS_MAIN(TestScoreUnpack)
#include "tst_scoreunpack.moc"
