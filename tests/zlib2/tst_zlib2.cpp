// Runs the built zlib2.dll as a process, the way the editor and ScoreUnpack use it, and drives
// its compressor in-process where a test needs inputs no file can give on demand.

#include "container.h"
#include "parallel_deflate.h"
#include "platform.h"
#include "programs.h"
#include "test_files.h"
#include "wesys_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace wesys_fixture;
using zelmor::test::makeScratchDir;
using zelmor::test::readFile;
using zelmor::test::writeFile;

namespace {

// What stands at the input's name in rejectsBadInput. GrowingFile and ShrinkingFile are links to
// kernel files whose size when opened differs from what reading them yields, like a file that
// another program writes to while the tool reads it.
enum class Entry { Missing, Folder, Fifo, File, GrowingFile, ShrinkingFile };

// Declared empty, yet reading yields the kernel's version line.
const char *const kGrowingFile = "/proc/version";
// Declared one page long, yet reading yields a few bytes ("0-1\n").
const char *const kShrinkingFile = "/sys/devices/system/cpu/online";

constexpr qsizetype kBlock = qsizetype(zlib2::kBlockSize);

// Long enough for the largest case under sanitizers on a busy machine.
constexpr int kRunTimeout = 300000;

using Run = zelmor::test::ProgramRun;

// The options of a run in folder: one that has not ended within timeoutMs counts as failed (exit
// code -1), and the tool is killed.
zelmor::test::RunOptions toolOptions(const QString &folder, int timeoutMs = kRunTimeout)
{
    zelmor::test::RunOptions options;
    options.folder = folder;
    options.timeoutMs = timeoutMs;
    return options;
}

Run runTool(const QString &folder, const QStringList &arguments, int timeoutMs = kRunTimeout)
{
    return zelmor::test::runProgram(QStringLiteral(ZLIB2_TOOL), arguments,
                                    toolOptions(folder, timeoutMs));
}

// Everything in a folder, hidden files included, so a left-over temporary file shows.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

#ifdef Q_OS_WIN
BOOL WINAPI ignoreConsoleEvent(DWORD)
{
    return TRUE;
}
#endif

// Stops a running tool as a user or a calling program would, and waits for its end: with
// `signal` elsewhere; on Windows with Ctrl+C, sent through the tool's own console (QProcess gives
// it one), which this test joins for that while. False when the stop cannot be sent or the tool
// does not end.
bool stop(QProcess &tool, [[maybe_unused]] int signal)
{
#ifdef Q_OS_WIN
    ::FreeConsole();
    if (!::AttachConsole(DWORD(tool.processId())))
        return false;
    // The event reaches every process on the console, this one too. A handler, unlike the flag
    // that SetConsoleCtrlHandler(nullptr, TRUE) sets, is not inherited by the programs started
    // later.
    ::SetConsoleCtrlHandler(ignoreConsoleEvent, TRUE);
    const bool ended = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) && tool.waitForFinished(30000);
    ::FreeConsole();
    return ended;
#else
    return ::kill(pid_t(tool.processId()), signal) == 0 && tool.waitForFinished(30000);
#endif
}

// `text` as a program that writes it in the local 8-bit code page shows it: each character that
// the code page lacks (or only resembles) becomes '?'.
QString shownInLocalCodePage(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        QStringEncoder encode(QStringConverter::System);
        QStringDecoder decode(QStringConverter::System);
        const QString back = decode(encode(QString(c)));
        shown += back == QString(c) ? c : QChar('?');
    }
    return shown;
}

// Compresses `supplied` in-process as an input that claims to be `declared` bytes long.
std::uint64_t encode(const QByteArray &supplied, std::uint64_t declared, unsigned threads,
                     QByteArray *stream)
{
    qsizetype offset = 0;
    zlib2::SizedInput input(
        [&](std::uint8_t *data, std::size_t size) {
            const auto got = std::min(qsizetype(size), supplied.size() - offset);
            std::memcpy(data, supplied.constData() + offset, std::size_t(got));
            offset += got;
            return std::size_t(got);
        },
        declared);
    return zlib2::encodeStream(
        input,
        [&](const std::uint8_t *data, std::size_t size) {
            stream->append(reinterpret_cast<const char *>(data), qsizetype(size));
        },
        threads);
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class TestZlib2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void encodesOneStream_data();
    void encodesOneStream();
    void refusesInputThatChanges_data();
    void refusesInputThatChanges();
    void replacesEarlierOutput_data();
    void replacesEarlierOutput();
    void namesTheFileReadably_data();
    void namesTheFileReadably();
    void decodesIndependentContainer_data();
    void decodesIndependentContainer();
    void rejectsBadInput_data();
    void rejectsBadInput();
    void leavesNothingWhenWritingFails_data();
    void leavesNothingWhenWritingFails();
    void leavesNothingWhenStopped_data();
    void leavesNothingWhenStopped();
    void rejectsWrongUsage_data();
    void rejectsWrongUsage();
};

void TestZlib2::initTestCase()
{
#ifdef Q_OS_WIN
    // Windows runs a program whatever its name ends in; Qt calls only some names executable.
    QVERIFY2(QFileInfo(QStringLiteral(ZLIB2_TOOL)).isFile(), ZLIB2_TOOL);
#else
    // Output permissions are checked against this mask.
    ::umask(022);
    QVERIFY2(QFileInfo(QStringLiteral(ZLIB2_TOOL)).isExecutable(), ZLIB2_TOOL);
#endif
}

void TestZlib2::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty file") << "empty.bin" << QByteArray();
    QTest::newRow("one byte") << "one.bin" << QByteArray("\x5a");
    QTest::newRow("60 KB, name with a space") << "score board.bin" << mixedData(60 * 1024);
    // Names outside Windows' ANSI code pages of Western Europe: the tool must reach them through
    // the wide file calls, not through a name that has lost its letters.
    QTest::newRow("Greek name") << QStringLiteral("Ομάδες 2009.bin") << mixedData(60 * 1024, 7);
    QTest::newRow("Japanese name, in a Japanese subfolder")
        << QStringLiteral("ゲーム/チーム.bin") << mixedData(kBlock * 3, 8);
    // The largest input that is one plain deflate, and the smallest that is cut into blocks.
    QTest::newRow("one block") << "block.bin" << mixedData(kBlock, 10);
    QTest::newRow("one block + 1 byte") << "block.bin" << mixedData(kBlock + 1, 11);
    QTest::newRow("1 MiB + 1 byte, in a subfolder")
        << "sub/team.bin" << mixedData((1 << 20) + 1, 2);
    QTest::newRow("10 MB") << "big.bin" << mixedData(10 * 1024 * 1024, 3);
}

// Compresses with the tool, checks the container against zlib itself, then decompresses it back.
void TestZlib2::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkpath(QFileInfo(name).path()));
    QVERIFY(writeFile(dir->filePath(name), data));

    const Run compressed = runTool(dir->path(), {name});
    QCOMPARE(compressed.errors, QByteArray());
    QCOMPARE(compressed.exitCode, 0);
    const QByteArray container = readFile(dir->filePath(name + ".zlib"));
    QVERIFY(container.size() >= 16 + 2);
    const QByteArray stream = container.mid(16);
    QCOMPARE(container.left(16), header(quint32(stream.size()), quint32(data.size())));
    // 78 DA: a standard zlib header that marks the highest compression level.
    QCOMPARE(stream.left(2), QByteArray("\x78\xda"));
    QVERIFY(inflateStream(stream, data.size()) == data);
    // Windows has no file modes to check.
    if (!zelmor::test::kOnWindows)
        QCOMPARE(QFileInfo(dir->filePath(name + ".zlib")).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                     QFile::ReadGroup | QFile::ReadOther);

    const Run decompressed = runTool(dir->path(), {name + ".zlib", "-d"});
    QCOMPARE(decompressed.errors, QByteArray());
    QCOMPARE(decompressed.exitCode, 0);
    QVERIFY(readFile(dir->filePath(name + ".zlib.unzlib")) == data);

    const QString file = QFileInfo(name).fileName();
    QCOMPARE(entries(QFileInfo(dir->filePath(name)).path()),
             QStringList({file, file + ".zlib", file + ".zlib.unzlib"}));
}

void TestZlib2::encodesOneStream_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<unsigned>("threads");
    const struct
    {
        const char *name;
        qsizetype size;
    } sizes[] = {
        {"empty", 0},
        {"1 byte", 1},
        {"one block - 1", kBlock - 1},
        {"one block", kBlock},
        {"one block + 1", kBlock + 1},
        {"three whole blocks", 3 * kBlock},
        {"three blocks + 7", 3 * kBlock + 7},
        // More blocks than the ring has slots, so slots are reused.
        {"40 blocks + 5", 40 * kBlock + 5},
    };
    unsigned seed = 20;
    for (const auto &size : sizes) {
        const QByteArray data = mixedData(size.size, seed++);
        for (const unsigned threads : {1u, 2u, 4u})
            QTest::addRow("%s, %u threads", size.name, threads) << data << threads;
    }
}

// The stream is one zlib stream of exactly the input, whatever the cut into blocks, and compresses
// as well as one plain deflate of the whole input up to the few bytes each block's flush adds:
// a block that lost its dictionary would cost far more.
void TestZlib2::encodesOneStream()
{
    QFETCH(QByteArray, data);
    QFETCH(unsigned, threads);
    QByteArray stream;
    const std::uint64_t length = encode(data, std::uint64_t(data.size()), threads, &stream);
    QCOMPARE(length, std::uint64_t(stream.size()));
    QCOMPARE(stream.left(2), QByteArray("\x78\xda"));
    QVERIFY(inflateStream(stream, data.size()) == data);
    const qsizetype plain = zlibStream(data).size();
    const qsizetype blocks = data.size() / kBlock + 1;
    QVERIFY2(stream.size() <= plain + plain / 1000 + 8 * blocks,
             qPrintable(QStringLiteral("%1 bytes against %2 for one plain deflate")
                            .arg(stream.size())
                            .arg(plain)));
}

void TestZlib2::refusesInputThatChanges_data()
{
    QTest::addColumn<qsizetype>("declared");
    QTest::addColumn<qsizetype>("supplied");
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<QString>("fault");
    const QString longer = QStringLiteral("became longer while it was being read");
    const QString shorter = QStringLiteral("became shorter while it was being read");
    struct Case
    {
        const char *name;
        qsizetype declared;
        qsizetype supplied;
    };
    const Case cases[] = {
        {"empty, then 1 byte", 0, 1},
        {"shrinks within the only block", 1000, 999},
        {"grows by 1 byte after whole blocks", 3 * kBlock, 3 * kBlock + 1},
        {"grows by a block", 3 * kBlock, 4 * kBlock},
        {"shrinks to whole blocks", 3 * kBlock + 1, 3 * kBlock},
        {"shrinks by 1 byte", 3 * kBlock, 3 * kBlock - 1},
        {"shrinks into the first block", 3 * kBlock, kBlock / 2},
    };
    for (const Case &c : cases) {
        for (const unsigned threads : {1u, 2u})
            QTest::addRow("%s, %u threads", c.name, threads)
                << c.declared << c.supplied << threads
                << (c.supplied > c.declared ? longer : shorter);
    }
}

// The header declares the length the input had when opened; an input that yields more or less
// than that is refused rather than packed under a header that lies.
void TestZlib2::refusesInputThatChanges()
{
    QFETCH(qsizetype, declared);
    QFETCH(qsizetype, supplied);
    QFETCH(unsigned, threads);
    QFETCH(QString, fault);
    QByteArray stream;
    try {
        encode(mixedData(supplied, 30), std::uint64_t(declared), threads, &stream);
        QFAIL("the changed input was accepted");
    } catch (const zlib2::ContainerError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(fault), error.what());
        QVERIFY2(QString::fromUtf8(error.what()).contains(QString::number(declared)), error.what());
    }
}

void TestZlib2::replacesEarlierOutput_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII name") << QStringLiteral("team.bin");
    QTest::newRow("Greek name") << QStringLiteral("Ομάδες.bin");
    QTest::newRow("Japanese name") << QStringLiteral("チーム.bin");
}

// An earlier output, longer than the new one, is replaced completely in both directions.
void TestZlib2::replacesEarlierOutput()
{
    QFETCH(QString, name);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    const QByteArray data = mixedData(5000);
    const QByteArray stale = mixedData(200000, 9);
    QVERIFY(writeFile(dir->filePath(name), data));
    QVERIFY(writeFile(dir->filePath(name + ".zlib"), stale));
    QVERIFY(writeFile(dir->filePath(name + ".zlib.unzlib"), stale));

    QCOMPARE(runTool(dir->path(), {name}).exitCode, 0);
    const QByteArray container = readFile(dir->filePath(name + ".zlib"));
    QVERIFY(inflateStream(container.mid(16), data.size()) == data);
    QCOMPARE(runTool(dir->path(), {name + ".zlib", "-d"}).exitCode, 0);
    QVERIFY(readFile(dir->filePath(name + ".zlib.unzlib")) == data);
    QCOMPARE(entries(dir->path()), QStringList({name, name + ".zlib", name + ".zlib.unzlib"}));
}

void TestZlib2::namesTheFileReadably_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("decompress");
    QTest::addColumn<QString>("fault");
    const QString missing = QString::fromUtf8(std::strerror(ENOENT));
    const QString notContainer = QStringLiteral("is not a WESYS container");
    QTest::newRow("missing, Greek name")
        << QStringLiteral("Λείπει.bin") << false << true << missing;
    QTest::newRow("missing, Japanese name, compressing")
        << QStringLiteral("ない.bin") << false << false << missing;
    // In Windows-1252, so it must come through whole there too.
    QTest::newRow("missing, Polish name")
        << QStringLiteral("Kraków.bin") << false << true << missing;
    // This message adds the name in the program's last step, not where the file is opened.
    QTest::newRow("no container, Japanese name")
        << QStringLiteral("チーム.bin") << true << true << notContainer;
}

// A fault with a file whose name lies outside the system's code page still gives one line that
// names the file as the calling program decodes it (the local 8-bit code page), with '?' for the
// characters that code page lacks, and the fault itself.
void TestZlib2::namesTheFileReadably()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, decompress);
    QFETCH(QString, fault);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    if (exists)
        QVERIFY(writeFile(dir->filePath(name), mixedData(100)));

    const Run run = runTool(dir->path(), decompress ? QStringList{name, "-d"} : QStringList{name});
    QCOMPARE(run.exitCode, 1);
    const QString errors = QString::fromLocal8Bit(run.errors);
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.contains("'" + shownInLocalCodePage(name) + "'"), qPrintable(errors));
    QVERIFY2(errors.contains(fault), qPrintable(errors));
    QCOMPARE(entries(dir->path()), exists ? QStringList{name} : QStringList());
}

void TestZlib2::decodesIndependentContainer_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("container");
    const QByteArray data = mixedData(60 * 1024, 4);
    QTest::newRow("little-endian") << data << container(data, Order::Little);
    QTest::newRow("big-endian") << data << container(data, Order::Big);
    QTest::newRow("big-endian, empty") << QByteArray() << container(QByteArray(), Order::Big);
}

void TestZlib2::decodesIndependentContainer()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, container);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    QVERIFY(writeFile(dir->filePath("scoreboard.bin"), container));

    const Run run = runTool(dir->path(), {"scoreboard.bin", "-d"});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(readFile(dir->filePath("scoreboard.bin.unzlib")) == data);
}

void TestZlib2::rejectsBadInput_data()
{
    QTest::addColumn<bool>("decompress");
    QTest::addColumn<Entry>("entry");
    // The file's bytes when entry is Entry::File.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("withEarlierOutput");

    // Larger than the tool's 256 KiB output buffer, so late faults come after data was written.
    const QByteArray raw = mixedData(600000, 5);
    const QByteArray stream = zlibStream(raw);
    const auto streamSize = quint32(stream.size());
    const auto rawSize = quint32(raw.size());
    const QByteArray good = header(streamSize, rawSize) + stream;
    const QByteArray yielded = "decompresses to " + QByteArray::number(rawSize) + " bytes";

    QByteArray wrongMagic = good;
    wrongMagic[3] = 'X';
    QByteArray corrupt = good;
    for (int i = 0; i < 64; ++i)
        corrupt[16 + stream.size() * 3 / 4 + i] = char(0xff);
    QByteArray badChecksum = good;
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 0x01);

    struct Case
    {
        const char *name;
        bool decompress;
        Entry entry;
        QByteArray input;
        QByteArray fault;
    };
    const Case cases[] = {
        {"missing file", true, Entry::Missing, {}, "No such file"},
        {"missing file, compressing", false, Entry::Missing, {}, "No such file"},
        {"folder, compressing", false, Entry::Folder, {}, "is a folder"},
        // Opening a FIFO for reading waits for a writer: the tool must refuse it without waiting.
        {"FIFO", true, Entry::Fifo, {}, "is not a regular file"},
        {"FIFO, compressing", false, Entry::Fifo, {}, "is not a regular file"},
        {"file grows while compressed", false, Entry::GrowingFile, {}, "became longer"},
        {"file shrinks while compressed", false, Entry::ShrinkingFile, {}, "became shorter"},
        {"shorter than a header", true, Entry::File, good.left(10), "too short"},
        {"wrong magic", true, Entry::File, wrongMagic, "not a WESYS container"},
        {"stream shorter than declared", true, Entry::File, good.left(good.size() - 10),
         "cut short"},
        {"stream longer than declared", true, Entry::File, good + QByteArray(10, 'x'),
         "10 bytes more than the declared"},
        {"zlib data ends before the declared length", true, Entry::File,
         header(streamSize + 10, rawSize) + stream + QByteArray(10, '\0'), "ends 10 bytes before"},
        {"zlib data runs past the declared length", true, Entry::File,
         header(streamSize - 10, rawSize) + stream.left(stream.size() - 10), "does not end within"},
        {"corrupt stream", true, Entry::File, corrupt, "corrupt zlib stream"},
        {"wrong checksum", true, Entry::File, badChecksum, "corrupt zlib stream"},
        {"declared decompressed length too small", true, Entry::File,
         header(streamSize, rawSize - 1) + stream, "more than the"},
        {"declared decompressed length too large", true, Entry::File,
         header(streamSize, rawSize + 1) + stream, yielded},
        {"huge declared decompressed length", true, Entry::File,
         header(streamSize, 0xffffffffu) + stream, "1 GiB"},
        {"1 GiB declared, little yielded", true, Entry::File, header(streamSize, 1u << 30) + stream,
         yielded},
        {"huge declared stream length", true, Entry::File, header(0xfffffff0u, rawSize) + stream,
         "cut short"},
    };
    for (const Case &c : cases) {
        QTest::newRow(c.name) << c.decompress << c.entry << c.input << c.fault << false;
        QTest::addRow("%s, earlier output kept", c.name)
            << c.decompress << c.entry << c.input << c.fault << true;
    }
}

// Each fault: exit 1, one line naming the file and the fault, no output, no temporary file, and
// an earlier output left exactly as it was.
void TestZlib2::rejectsBadInput()
{
    QFETCH(bool, decompress);
    QFETCH(Entry, entry);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, fault);
    QFETCH(bool, withEarlierOutput);
    if (entry == Entry::Fifo)
        ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoFifos);
    if (entry == Entry::GrowingFile || entry == Entry::ShrinkingFile)
        ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoKernelFiles);
    const QString name = QStringLiteral("bad input.bin");
    const QString output = name + (decompress ? ".unzlib" : ".zlib");
    const QByteArray earlier = mixedData(3000, 6);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    QStringList expected;
    switch (entry) {
    case Entry::Missing:
        break;
    case Entry::Folder:
        QVERIFY(QDir(dir->path()).mkdir(name));
        break;
    case Entry::Fifo:
#ifndef Q_OS_WIN
        QVERIFY(::mkfifo(QFile::encodeName(dir->filePath(name)).constData(), 0600) == 0);
#endif
        break;
    case Entry::File:
        QVERIFY(writeFile(dir->filePath(name), input));
        break;
    case Entry::GrowingFile:
    case Entry::ShrinkingFile: {
        const QString target = entry == Entry::GrowingFile ? kGrowingFile : kShrinkingFile;
        const QByteArray bytes = readFile(target);
        const qint64 size = QFileInfo(target).size();
        if (bytes == "<unreadable>" ||
            (entry == Entry::GrowingFile ? size >= bytes.size() : size <= bytes.size()))
            QSKIP(qPrintable(target + " does not change size on reading here"));
        QVERIFY(QFile::link(target, dir->filePath(name)));
        break;
    }
    }
    if (entry != Entry::Missing)
        expected << name;
    if (withEarlierOutput) {
        QVERIFY(writeFile(dir->filePath(output), earlier));
        expected << output;
    }
    expected.sort();

    // A fault is found at once; the short bound turns a tool that hangs into a failure here.
    const Run run =
        runTool(dir->path(), decompress ? QStringList{name, "-d"} : QStringList{name}, 30000);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors.count('\n'), 1);
    QVERIFY2(run.errors.endsWith('\n'), run.errors.constData());
    QVERIFY2(run.errors.contains("'" + name.toUtf8() + "'"), run.errors.constData());
    QVERIFY2(run.errors.contains(fault), run.errors.constData());
    QCOMPARE(entries(dir->path()), expected);
    if (withEarlierOutput)
        QVERIFY(readFile(dir->filePath(output)) == earlier);
}

void TestZlib2::leavesNothingWhenWritingFails_data()
{
    QTest::addColumn<bool>("decompress");
    QTest::addColumn<QByteArray>("input");
    // Each output is well past the limit set in the test; the random half does not compress.
    QTest::newRow("compressing one block") << false << mixedData(kBlock, 12);
    QTest::newRow("compressing many blocks") << false << mixedData(20 * kBlock, 13);
    QTest::newRow("decompressing") << true << container(mixedData(20 * kBlock, 14));
}

// A write that fails part way (here the process's file-size limit, as a full disk would) ends the
// run with one message; the blocks in flight are dropped, no partial output or temporary file
// stays, and an earlier output is untouched.
void TestZlib2::leavesNothingWhenWritingFails()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoResourceLimits);
#ifndef Q_OS_WIN
    QFETCH(bool, decompress);
    QFETCH(QByteArray, input);
    const QString name = QStringLiteral("team.bin");
    const QString output = name + (decompress ? ".unzlib" : ".zlib");
    const QByteArray earlier = mixedData(3000, 15);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    QVERIFY(writeFile(dir->filePath(name), input));
    QVERIFY(writeFile(dir->filePath(output), earlier));

    zelmor::test::RunOptions options = toolOptions(dir->path());
    options.inChild = [] {
        const rlimit limit = {32 * 1024, 32 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const Run run =
        zelmor::test::runProgram(QStringLiteral(ZLIB2_TOOL),
                                 decompress ? QStringList{name, "-d"} : QStringList{name}, options);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors.count('\n'), 1);
    QVERIFY2(run.errors.contains("cannot write '" + output.toUtf8() + "'"), run.errors.constData());
    QVERIFY2(run.errors.contains(std::strerror(EFBIG)), run.errors.constData());
    QCOMPARE(entries(dir->path()), QStringList({name, output}));
    QVERIFY(readFile(dir->filePath(output)) == earlier);
#endif
}

void TestZlib2::leavesNothingWhenStopped_data()
{
    QTest::addColumn<QString>("name");
    // The signal sent; on Windows always Ctrl+C.
    QTest::addColumn<int>("signal");
#ifdef Q_OS_WIN
    QTest::newRow("Ctrl+C") << QStringLiteral("team.bin") << 0;
    QTest::newRow("Ctrl+C, Greek name") << QStringLiteral("Ομάδες.bin") << 0;
#else
    // Ctrl+C in a terminal, a caller's time bound, a closed terminal.
    QTest::newRow("SIGINT") << QStringLiteral("team.bin") << int(SIGINT);
    QTest::newRow("SIGTERM") << QStringLiteral("team.bin") << int(SIGTERM);
    QTest::newRow("SIGHUP, Greek name") << QStringLiteral("Ομάδες.bin") << int(SIGHUP);
#endif
}

// A run stopped from outside while it writes ends as stopped (never as a success), takes its
// temporary file with it, and leaves an earlier output as it was.
void TestZlib2::leavesNothingWhenStopped()
{
    QFETCH(QString, name);
    QFETCH(int, signal);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    const QByteArray earlier = mixedData(3000, 16);
    // Seconds of work, so the run is surely still going when it is stopped.
    QVERIFY(writeFile(dir->filePath(name), mixedData(32 * 1024 * 1024, 17)));
    QVERIFY(writeFile(dir->filePath(name + ".zlib"), earlier));

    QProcess tool;
    tool.setProgram(QStringLiteral(ZLIB2_TOOL));
    tool.setArguments({name});
    tool.setWorkingDirectory(dir->path());
    QVERIFY(zelmor::test::startProgram(tool));
    // The temporary file is there from the start of the writing.
    const auto writing = [&] {
        const QStringList names = entries(dir->path());
        return std::any_of(names.begin(), names.end(),
                           [&](const QString &entry) { return entry.startsWith(name + ".zlib."); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(writing() || tool.state() == QProcess::NotRunning, 60000);
    QVERIFY2(tool.state() == QProcess::Running, "the tool ended before it could be stopped");
    QVERIFY(stop(tool, signal));

    QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
#ifdef Q_OS_WIN
    QCOMPARE(quint32(tool.exitCode()), quint32(STATUS_CONTROL_C_EXIT));
#else
    QCOMPARE(tool.exitCode(), signal);
#endif
    QStringList expected{name, name + ".zlib"};
    expected.sort();
    QCOMPARE(entries(dir->path()), expected);
    QVERIFY(readFile(dir->filePath(name + ".zlib")) == earlier);
}

void TestZlib2::rejectsWrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("too many") << QStringList{"team.bin", "-d", "-d"};
    QTest::newRow("second argument not -d") << QStringList{"team.bin", "-x"};
    QTest::newRow("second argument without dash") << QStringList{"team.bin", "d"};
    QTest::newRow("-d first") << QStringList{"-d", "team.bin"};
}

// Wrong usage exits 2 with a usage line and touches nothing, even though the named file exists.
void TestZlib2::rejectsWrongUsage()
{
    QFETCH(QStringList, arguments);
    const auto dir = makeScratchDir();
    QVERIFY(dir->isValid());
    QVERIFY(writeFile(dir->filePath("team.bin"), container(mixedData(100))));

    const Run run = runTool(dir->path(), arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.startsWith("usage: zlib2.dll NAME [-d]"), run.errors.constData());
    QCOMPARE(run.errors.count('\n'), 1);
    QCOMPARE(entries(dir->path()), QStringList{"team.bin"});
}

QTEST_GUILESS_MAIN(TestZlib2)
#include "tst_zlib2.moc"
