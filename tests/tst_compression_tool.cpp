// Every way the compression tool is stopped leaves nothing of it behind: its half-written
// temporary file goes (removed by the tool when it is asked to end, or by the runner once a kill
// or a crash has ended it), files that only look like one stay, and the tool has ended by the
// time the stop returns.

#include "compression_tool.h"
#include "platform.h"
#include "programs.h"
#include "team_table.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "working_copy.h"
#include "working_copy_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using zelmor::CompressionTool;
using Direction = zelmor::CompressionTool::Direction;
using zelmor::test::writeFile;

namespace {

// How the tool is stopped: run()'s time bound, interrupt() during run(), abandon(), the runner's
// destructor, the editor's window closed (WorkingCopy::cleanUp) while the tool unpacks or packs;
// or it is not stopped but crashes.
enum class Stop { TimeBound, Interrupt, Abandon, Destroy, CloseDuringOpen, CloseDuringSave, Crash };
// The tool: the stand-in, which ends when asked or ignores being asked; or the real tool packing
// a big file.
enum class Tool { Heeds, Deaf, Real };

} // namespace

Q_DECLARE_METATYPE(Stop)
Q_DECLARE_METATYPE(Tool)

class TestCompressionTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stopLeavesNothing_data();
    void stopLeavesNothing();
    void leftoverThatCannotBeDeletedIsReported();

private:
    // The tool has got going: the stand-in has recorded its run, the real tool has made its
    // temporary file beside output.
    bool toolIsGoing(Tool tool, const QString &output) const;
    QStringList folderFiles() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_records;
};

void TestCompressionTool::init()
{
    // A space in every path shows any argument that goes through a shell or gets split.
    m_dir = zelmor::test::makeScratchDir("tool stops XXXXXX");
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath("game folder");
    m_records = m_dir->filePath("records");
    QVERIFY(QDir().mkpath(m_folder) && QDir().mkpath(m_records));
}

bool TestCompressionTool::toolIsGoing(Tool tool, const QString &output) const
{
    if (tool != Tool::Real)
        return zelmor::test::recordedRuns(m_records).size() == 1;
    // Its own, beside the one that was there before.
    return zelmor::test::toolTemporaries(output).size() == 2;
}

QStringList TestCompressionTool::folderFiles() const
{
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void TestCompressionTool::stopLeavesNothing_data()
{
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<Tool>("tool");
    QTest::newRow("time bound") << Stop::TimeBound << Tool::Heeds;
    QTest::newRow("time bound, tool deaf to the request") << Stop::TimeBound << Tool::Deaf;
    QTest::newRow("interrupted") << Stop::Interrupt << Tool::Heeds;
    QTest::newRow("abandoned") << Stop::Abandon << Tool::Heeds;
    QTest::newRow("abandoned, tool deaf to the request") << Stop::Abandon << Tool::Deaf;
    QTest::newRow("runner destroyed") << Stop::Destroy << Tool::Heeds;
    QTest::newRow("window closed while unpacking") << Stop::CloseDuringOpen << Tool::Heeds;
    QTest::newRow("window closed while packing") << Stop::CloseDuringSave << Tool::Heeds;
    QTest::newRow("window closed while packing, tool deaf to the request")
        << Stop::CloseDuringSave << Tool::Deaf;
    QTest::newRow("tool crashed") << Stop::Crash << Tool::Heeds;
    QTest::newRow("real tool, runner destroyed") << Stop::Destroy << Tool::Real;
    QTest::newRow("real tool, interrupted") << Stop::Interrupt << Tool::Real;
}

void TestCompressionTool::stopLeavesNothing()
{
    QFETCH(Stop, stop);
    QFETCH(Tool, tool);
    const bool window = stop == Stop::CloseDuringOpen || stop == Stop::CloseDuringSave;
    const QString game = m_folder + "/unnamed_1165.bin";
    const QString input = window ? game : m_folder + "/team data.bin";
    const QString output = stop == Stop::CloseDuringOpen   ? game + ".unzlib"
                           : stop == Stop::CloseDuringSave ? game + ".unzlib.zlib"
                                                           : input + ".zlib";
    if (window)
        QVERIFY(
            writeFile(game, wesys_fixture::container(zelmor::test::WorkingCopyBuilder().bytes())));
    else if (tool == Tool::Real)
        QVERIFY(writeFile(input, wesys_fixture::mixedData(48 << 20)));
    else
        QVERIFY(writeFile(input, "the stand-in packs nothing"));
    // Of the tool's form, but there before the run: not the runner's to remove.
    QVERIFY(writeFile(output + ".Keep01", "someone else's"));

    QString toolPath = zelmor::test::realToolPath();
    QStringList decoys;
    if (tool != Tool::Real) {
        // Made during the run, but not of the tool's form: these stay too.
        const QString outputName = QFileInfo(output).fileName();
        decoys = QStringList{outputName + ".abc1234", outputName + ".ab-123"};
        QStringList steps;
        if (tool == Tool::Deaf)
            steps << "deaf";
        steps << "partial"
              << "touch " + decoys.at(0) << "touch " + decoys.at(1) << "record tool " + m_records
              << (stop == Stop::Crash ? "crash" : "sleep 60000");
        using zelmor::test::ToolStep;
        toolPath = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
        QVERIFY(zelmor::test::setStandInSteps(
            toolPath, stop == Stop::CloseDuringOpen ? ToolStep::Unpack : ToolStep::Pack, steps));
    }
    QStringList expected = folderFiles() + decoys;
    expected.sort();

    QString error;
    const auto waitUntilGoing = [&] { QTRY_VERIFY_WITH_TIMEOUT(toolIsGoing(tool, output), 30000); };
    if (window) {
        zelmor::TeamTable table;
        zelmor::WorkingCopy copy(table, toolPath);
        QSignalSpy loaded(&copy, &zelmor::WorkingCopy::loaded);
        QVERIFY2(copy.open([&](const zelmor::OpenDialogRequest &) { return game; }, &error),
                 qPrintable(error));
        if (stop == Stop::CloseDuringSave) {
            QVERIFY(loaded.wait(30000));
            QVERIFY2(copy.startCopyBack(&error), qPrintable(error));
        }
        waitUntilGoing();
        QVERIFY2(copy.cleanUp(&error), qPrintable(error));
    } else {
        auto runner = std::make_unique<CompressionTool>(toolPath);
        switch (stop) {
        case Stop::TimeBound:
            QVERIFY(!runner->run(Direction::Pack, input, &error, 3000));
            QVERIFY2(error.contains("did not finish within 3 seconds"), qPrintable(error));
            // It did get going within its time: the stop met a temporary file.
            QVERIFY(toolIsGoing(tool, output));
            break;
        case Stop::Interrupt: {
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&] {
                if (toolIsGoing(tool, output))
                    runner->interrupt();
            });
            poll.start(20);
            QVERIFY(!runner->run(Direction::Pack, input, &error));
            QVERIFY2(error.contains("was stopped while running"), qPrintable(error));
            break;
        }
        case Stop::Abandon:
        case Stop::Destroy:
            QVERIFY2(runner->start(Direction::Pack, input, &error), qPrintable(error));
            waitUntilGoing();
            if (stop == Stop::Abandon)
                QVERIFY2(runner->abandon(0, &error), qPrintable(error));
            else
                runner.reset();
            break;
        case Stop::Crash: {
            QSignalSpy finished(runner.get(), &CompressionTool::finished);
            QVERIFY2(runner->start(Direction::Pack, input, &error), qPrintable(error));
            QVERIFY(finished.wait(30000));
            error = finished.at(0).at(1).toString();
            QVERIFY2(error.contains("stopped abnormally"), qPrintable(error));
            break;
        }
        case Stop::CloseDuringOpen:
        case Stop::CloseDuringSave:
            break;
        }
    }

    // Checked at once: the stop is over when it returns.
    QCOMPARE(folderFiles(), expected);
    if (tool != Tool::Real) {
        const QList<qint64> runs = zelmor::test::recordedRuns(m_records);
        QCOMPARE(runs.size(), 1);
        QVERIFY(zelmor::test::processHasEnded(runs.first()));
        // Where a console program can be asked (not on Windows), it is asked before it is
        // killed.
        const bool asked = tool == Tool::Heeds && stop != Stop::Crash && !zelmor::test::kOnWindows;
        QCOMPARE(zelmor::test::askedRuns(m_records).size(), asked ? 1 : 0);
    }
}

void TestCompressionTool::leftoverThatCannotBeDeletedIsReported()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoReadOnlyFolders);
    const QString input = m_folder + "/team data.bin";
    QVERIFY(writeFile(input, "the stand-in packs nothing"));
    if (!zelmor::test::setFolderReadOnly(m_folder, true))
        QSKIP("this machine cannot make a folder read-only");
    QVERIFY(zelmor::test::setFolderReadOnly(m_folder, false));
    // The tool, killed in the end, leaves its temporary file in a folder that has since turned
    // read-only.
    const QString tool = zelmor::test::writeStandInTool(m_dir->filePath("tools/zlib2.dll"));
    QVERIFY(zelmor::test::setStandInSteps(
        tool, zelmor::test::ToolStep::Pack,
        {"deaf", "partial", "record tool " + m_records, "sleep 60000"}));
    CompressionTool runner(tool);
    QTimer poll;
    bool readOnly = false;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!readOnly && toolIsGoing(Tool::Deaf, input + ".zlib")) {
            readOnly = zelmor::test::setFolderReadOnly(m_folder, true);
            runner.interrupt();
        }
    });
    poll.start(20);
    QString error;
    const bool ran = runner.run(Direction::Pack, input, &error);
    QVERIFY(zelmor::test::setFolderReadOnly(m_folder, false));
    QVERIFY(readOnly);
    QVERIFY(!ran);
    const QStringList left = zelmor::test::toolTemporaries(input + ".zlib");
    QCOMPARE(left.size(), 1);
    QVERIFY2(error.contains("was stopped") &&
                 error.contains(QDir::toNativeSeparators(m_folder + "/" + left.first()) +
                                " could not be deleted"),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(TestCompressionTool)
#include "tst_compression_tool.moc"
