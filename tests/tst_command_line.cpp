// ZelmorEdit's command line, run as the real program (offscreen): what it prints and how it ends
// when it shows no window, and which file it opens when it does.

#include "programs.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "working_copy_fixture.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void endsWithoutAWindow_data();
    void endsWithoutAWindow();
    void opensTheFileNamed_data();
    void opensTheFileNamed();

private:
    QProcessEnvironment offscreen() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCommandLine::init()
{
    m_dir = zelmor::test::makeScratchDir("command line XXXXXX");
    QVERIFY(m_dir->isValid());
    const QByteArray packed = wesys_fixture::container(zelmor::test::WorkingCopyBuilder().bytes());
    for (const char *name : {"unnamed_1165.bin", "-unnamed_1165.bin"})
        QVERIFY(zelmor::test::writeFile(m_dir->filePath(name), packed));
}

QProcessEnvironment TestCommandLine::offscreen() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

void TestCommandLine::endsWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display"); // false: none at all, as over ssh or on a build server
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // expected in the standard output
    QTest::addColumn<QString>("err"); // expected in the error output

    const QString usage = QStringLiteral("Usage: ");
    QTest::newRow("--help") << QStringList{"--help"} << true << 0 << usage << "";
    QTest::newRow("-h") << QStringList{"-h"} << true << 0 << "[FILE]"
                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << true << 0
                               << "ZelmorEdit " ZELMOR_VERSION << "";
    QTest::newRow("help before a file")
        << QStringList{"--help", "unnamed_1165.bin"} << true << 0 << usage << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << "" << usage;
    QTest::newRow("unknown option before a file")
        << QStringList{"--bogus", "unnamed_1165.bin"} << true << 2 << ""
        << "Unknown option 'bogus'";
    QTest::newRow("file starting with a dash, no --")
        << QStringList{"-unnamed_1165.bin"} << true << 2 << "" << usage;
    QTest::newRow("two files") << QStringList{"unnamed_1165.bin", "-"} << true << 2 << "" << usage;
    QTest::newRow("--help, no display") << QStringList{"--help"} << false << 0 << "[options] [FILE]"
                                        << "";
    QTest::newRow("--version, no display")
        << QStringList{"--version"} << false << 0 << "ZelmorEdit " ZELMOR_VERSION << "";
    QTest::newRow("help before a file, no display")
        << QStringList{"--help", "unnamed_1165.bin"} << false << 0 << usage << "";
}

void TestCommandLine::endsWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    zelmor::test::RunOptions options;
    options.folder = m_dir->path();
    options.environment = offscreen();
    if (!display) {
        // Qt's own platform plugin, and on Linux no display for it to reach.
        options.environment.remove("QT_QPA_PLATFORM");
#ifndef Q_OS_WIN
        options.environment.remove("DISPLAY");
        options.environment.remove("WAYLAND_DISPLAY");
#endif
    }
    options.timeoutMs = 20000; // a window would keep it running
    const zelmor::test::ProgramRun ran =
        zelmor::test::runProgram(QStringLiteral(ZELMOREDIT_PROGRAM), arguments, options);
    QCOMPARE(ran.exitCode, exitCode);
    const QString standardOutput = QString::fromLocal8Bit(ran.out);
    const QString errorOutput = QString::fromLocal8Bit(ran.errors);
    QVERIFY2(standardOutput.contains(out), qPrintable(standardOutput));
    QVERIFY2(errorOutput.contains(err), qPrintable(errorOutput));
    // Nothing was opened.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestCommandLine::opensTheFileNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened"); // empty: none

    QTest::newRow("no arguments") << QStringList() << "";
    QTest::newRow("a file") << QStringList{"unnamed_1165.bin"} << "unnamed_1165.bin";
    QTest::newRow("after --") << QStringList{"--", "-unnamed_1165.bin"} << "-unnamed_1165.bin";
}

void TestCommandLine::opensTheFileNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);
    QProcess editor;
    editor.setProcessEnvironment(offscreen());
    editor.setWorkingDirectory(m_dir->path());
    editor.setProgram(QStringLiteral(ZELMOREDIT_PROGRAM));
    editor.setArguments(arguments);
    QVERIFY(zelmor::test::startProgram(editor));
    // Killed, not closed: how it ends is another test's, and an offscreen program on Windows has
    // no window that a request to close could reach.
    const auto stop = qScopeGuard([&editor] {
        editor.kill();
        editor.waitForFinished(20000);
    });
    if (opened.isEmpty()) {
        // The window stays up with nothing open, as started from a menu.
        QVERIFY(!editor.waitForFinished(2000));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath(opened + ".unzlib")), 20000);
        QCOMPARE(editor.state(), QProcess::Running);
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
