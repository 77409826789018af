// ZelmorEdit as a whole program (offscreen): how it ends when asked to from outside, and what a
// crashed editor leaves for the next one.

#include "platform.h"
#include "programs.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "working_copy_fixture.h"

#include <QProcess>
#include <QTest>

#ifndef Q_OS_WIN
#include <csignal>
#endif

using zelmor::test::readFile;

class TestEditorProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endsLikeClosingTheWindow_data();
    void endsLikeClosingTheWindow();
    void endsWithoutAskingForUnappliedEdits_data();
    void endsWithoutAskingForUnappliedEdits();
    void crashedEditorsLockIsTakenOver();

private:
    // Starts the editor on the game file and waits until it has loaded it.
    bool startEditor(QProcess &editor);
    QStringList leftBeside() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_game;
    QByteArray m_packed;
    std::vector<std::unique_ptr<QProcess>> m_editors;
};

void TestEditorProcess::init()
{
    m_dir = zelmor::test::makeScratchDir("editor process XXXXXX");
    QVERIFY(m_dir->isValid());
    m_game = m_dir->filePath("unnamed_1165.bin");
    m_packed = wesys_fixture::container(zelmor::test::WorkingCopyBuilder().bytes());
    QVERIFY(zelmor::test::writeFile(m_game, m_packed));
}

void TestEditorProcess::cleanup()
{
    for (const auto &editor : m_editors) {
        editor->kill();
        editor->waitForFinished(5000);
    }
    m_editors.clear();
}

bool TestEditorProcess::startEditor(QProcess &editor)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.setProgram(QStringLiteral(ZELMOREDIT_PROGRAM));
    editor.setArguments({m_game});
    if (!zelmor::test::startProgram(editor))
        return false;
    // Loaded: the working copy is complete (the tool renames it into place whole) and the
    // follow-up has had its 100 ms.
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(m_game + ".unzlib") && clock.elapsed() < 20000)
        QTest::qWait(20);
    QTest::qWait(500);
    return QFile::exists(m_game + ".unzlib") && editor.state() == QProcess::Running;
}

QStringList TestEditorProcess::leftBeside() const
{
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void TestEditorProcess::endsLikeClosingTheWindow_data()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoSignals);
    QTest::addColumn<int>("signal");
#ifndef Q_OS_WIN
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
#endif
}

void TestEditorProcess::endsLikeClosingTheWindow()
{
#ifndef Q_OS_WIN
    QFETCH(int, signal);
    auto &editor = *m_editors.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startEditor(editor));
    QCOMPARE(leftBeside(),
             QStringList({"unnamed_1165.bin", "unnamed_1165.bin.lock", "unnamed_1165.bin.unzlib"}));

    QCOMPARE(::kill(pid_t(editor.processId()), signal), 0);
    QVERIFY(editor.waitForFinished(20000));
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 0);
    QCOMPARE(leftBeside(), QStringList{"unnamed_1165.bin"});
    QCOMPARE(readFile(m_game), m_packed);
#endif
}

void TestEditorProcess::endsWithoutAskingForUnappliedEdits_data()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoSignals);
    QTest::addColumn<QString>("left"); // what the user left open: editor_session's mode
    QTest::addColumn<int>("signal");
#ifndef Q_OS_WIN
    QTest::newRow("the grid with an edit, SIGTERM") << "grid" << SIGTERM;
    QTest::newRow("the grid with an edit, SIGINT") << "grid" << SIGINT;
    QTest::newRow("the grid's question up, SIGTERM") << "asking" << SIGTERM;
    QTest::newRow("the grid's question up, SIGHUP") << "asking" << SIGHUP;
    QTest::newRow("the import's preview, SIGTERM") << "preview" << SIGTERM;
#endif
}

void TestEditorProcess::endsWithoutAskingForUnappliedEdits()
{
#ifndef Q_OS_WIN
    QFETCH(QString, left);
    QFETCH(int, signal);
    QVERIFY(QDir().mkpath(m_dir->filePath("tables")));
    const QString table = m_dir->filePath("tables/changes.csv");
    QVERIFY(zelmor::test::writeFile(table, "index,name\n7,Ajax\n"));
    auto &editor = *m_editors.emplace_back(std::make_unique<QProcess>());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.setProgram(QStringLiteral(EDITOR_SESSION_PROGRAM));
    editor.setArguments({m_game, left, table});
    QVERIFY(zelmor::test::startProgram(editor));
    QElapsedTimer clock;
    clock.start();
    while (!editor.readAllStandardOutput().contains("ready") && clock.elapsed() < 20000)
        QVERIFY(editor.waitForReadyRead(20000));
    QCOMPARE(leftBeside(),
             QStringList({"unnamed_1165.bin", "unnamed_1165.bin.lock", "unnamed_1165.bin.unzlib"}));

    // Within a few seconds, as a close does: the edits dropped, the working copy deleted, the
    // lock released, the game file as it was.
    QCOMPARE(::kill(pid_t(editor.processId()), signal), 0);
    QVERIFY2(editor.waitForFinished(5000), "still running: it waits on a question");
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 0);
    QCOMPARE(leftBeside(), QStringList{"unnamed_1165.bin"});
    QCOMPARE(readFile(m_game), m_packed);
#endif
}

void TestEditorProcess::crashedEditorsLockIsTakenOver()
{
    auto &crashed = *m_editors.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startEditor(crashed));
    crashed.kill();
    QVERIFY(crashed.waitForFinished(10000));
    QVERIFY(QFile::exists(m_game + ".lock"));

    // The next editor recognises the lock of a process that no longer runs and takes over.
    QVERIFY(QFile::remove(m_game + ".unzlib"));
    auto &next = *m_editors.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startEditor(next));
#ifdef Q_OS_WIN
    // Nothing from outside can ask an editor without a real window to close on Windows: the
    // takeover is what is tested here, the clean end is endsLikeClosingTheWindow's.
    QCOMPARE(leftBeside(),
             QStringList({"unnamed_1165.bin", "unnamed_1165.bin.lock", "unnamed_1165.bin.unzlib"}));
#else
    QCOMPARE(::kill(pid_t(next.processId()), SIGTERM), 0);
    QVERIFY(next.waitForFinished(20000));
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(leftBeside(), QStringList{"unnamed_1165.bin"});
#endif
    QCOMPARE(readFile(m_game), m_packed);
}

QTEST_GUILESS_MAIN(TestEditorProcess)
#include "tst_editor_process.moc"
