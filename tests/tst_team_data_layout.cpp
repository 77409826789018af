/*
 * Checks how team names, short names and slots are read from and written to fixed offsets in a
 * working copy. The read tests build the bytes in memory with WorkingCopyBuilder and pass them
 * straight to the read functions. The write tests put such bytes into a temporary directory, write
 * through the layout functions and read the file back; the table-driven ones compare the whole
 * file, so a stray byte anywhere makes them fail. Tests share no files or state, so they can run
 * alone or in any order.
 */
#include "team_data_layout.h"
#include "test_files.h"
#include "working_copy_fixture.h"

#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace zelmor::layout;
using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;

namespace {

// Selects the function a table row exercises. Both write tests switch on it, so a new value needs
// a case in each of them.
enum class Write { Name, ShortName, TeamNames, Slot };

// One expected change of the file: bytes at an offset.
struct Change
{
    // Counted from the start of the file, not from the team's record.
    qint32 offset;
    QByteArray bytes;
};

QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

// A name or a short name alone, written as a table's changes are: its patch, then writePatches().
bool writeAlone(bool (*patchOf)(int, const QString &, Patch *, QString *), const QString &path,
                int team, const QString &text, QString *error)
{
    // Filled only when patchOf accepts the text. The && below stops at a refusal, so
    // writePatches() never runs with a patch that was not made, and error keeps the message of the
    // step that failed.
    Patch patch;
    return patchOf(team, text, &patch, error) && writePatches(path, {patch}, error);
}

} // namespace

// Lets test table columns and QFETCH carry these two types. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(QList<Change>)

class TestTeamDataLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the function with the _data suffix first and then calls its partner once per
    // row, so the two names must stay in step.
    void offsets_data();
    void offsets();
    void readName_data();
    void readName();
    void readShortName_data();
    void readShortName();
    void readSlot();
    void writes_data();
    void writes();
    void everyByteRoundTrips();
    void writeFailsWithoutTouchingTheFile_data();
    void writeFailsWithoutTouchingTheFile();
};

void TestTeamDataLayout::offsets_data()
{
    QTest::addColumn<int>("team");
    QTest::addColumn<qint32>("name");
    QTest::addColumn<qint32>("shortName");
    QTest::addColumn<qint32>("slot");
    QTest::addColumn<qint32>("position");
    // Names start at 150 and repeat every 156 bytes, with the short name 70 bytes into the record.
    // Slots start at 54512 and repeat every 12. Team 5 therefore has its name at 150 + 5 * 156 =
    // 930 and its slot at 54512 + 5 * 12 = 54572.
    QTest::newRow("first") << 0 << 150 << 220 << 54512 << 54513;
    QTest::newRow("fifth") << 5 << 930 << 1000 << 54572 << 54573;
    // Past the range of a 16-bit integer.
    QTest::newRow("last") << 324 << 50694 << 50764 << 58400 << 58401;
}

void TestTeamDataLayout::offsets()
{
    QFETCH(int, team);
    QFETCH(qint32, name);
    QCOMPARE(nameOffset(team), name);
    QFETCH(qint32, shortName);
    QCOMPARE(shortNameOffset(team), shortName);
    QFETCH(qint32, slot);
    QCOMPARE(slotOffset(team), slot);
    QFETCH(qint32, position);
    QCOMPARE(slotPosition(team), position);
    // A file of 58401 bytes ends at offset 58400, which is the slot byte of team 324, the last
    // one.
    QCOMPARE(kMinWorkingCopySize, 58401);
}

void TestTeamDataLayout::readName_data()
{
    QTest::addColumn<int>("team");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << 0 << zeros(1) << QString();
    // The length is passed because QByteArray would otherwise measure the literal up to its first
    // zero byte and drop the terminator this row needs.
    QTest::newRow("plain") << 17 << QByteArray("Inter\0", 6) << QStringLiteral("Inter");
    QTest::newRow("code page") << 324 << QByteArray("\xC9quipe \x80\0", 9)
                               << QStringLiteral("\u00C9quipe \u20AC");
    // Without a zero byte the name runs over the whole record, short name included.
    QByteArray full(kRecordSize, 'a');
    // Marks where the short name begins, so the expected text shows that reading carries on across
    // the field boundary instead of stopping there.
    full[kShortNameInRecord] = 'X';
    QTest::newRow("no zero") << 3 << full
                             << QString(kShortNameInRecord, 'a') + 'X' +
                                    QString(kRecordSize - kShortNameInRecord - 1, 'a');
}

void TestTeamDataLayout::readName()
{
    QFETCH(int, team);
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);
    const QByteArray data = WorkingCopyBuilder().rawRecord(team, record).bytes();
    // The qualified name is required: inside the class, a plain readName finds the test slot of
    // the same name, which hides the layout function.
    QCOMPARE(zelmor::layout::readName(data, team), expected);
    // Neighbours are unaffected.
    if (team > 0)
        QCOMPARE(zelmor::layout::readName(data, team - 1),
                 WorkingCopyBuilder::defaultName(team - 1));
}

void TestTeamDataLayout::readShortName_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("expected");
    // Three letters fill the field and leave no room for a zero byte, so the reader must stop at
    // the field's width. In the rows below it stops at the first zero, and the YZ behind a leading
    // zero is ignored.
    QTest::newRow("three") << QByteArray("XYZ") << QStringLiteral("XYZ");
    QTest::newRow("two then zero") << QByteArray("AB\0", 3) << QStringLiteral("AB");
    QTest::newRow("empty") << QByteArray("\0YZ", 3) << QString();
}

void TestTeamDataLayout::readShortName()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, expected);
    // The first and the last team, the two ends of the table.
    for (int team : {0, 324}) {
        const QByteArray data = WorkingCopyBuilder().shortName(team, field).bytes();
        QCOMPARE(zelmor::layout::readShortName(data, team), expected);
    }
}

void TestTeamDataLayout::readSlot()
{
    // 0 and 255 are the limits of a byte; 255 would come back as -1 if the slot were read as a
    // signed value.
    const QByteArray data = WorkingCopyBuilder().slot(0, 0).slot(1, 255).slot(324, 17).bytes();
    QCOMPARE(zelmor::layout::readSlot(data, 0), quint8(0));
    QCOMPARE(zelmor::layout::readSlot(data, 1), quint8(255));
    QCOMPARE(zelmor::layout::readSlot(data, 324), quint8(17));
}

void TestTeamDataLayout::writes_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<int>("team");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QList<Change>>("changes");

    // A name write covers record bytes 0 to 67: three letters at 150 to 152, then 65 zeros up to
    // 217. Bytes 218 and 219 are not listed as changes, and the short name starts at 220.
    QTest::newRow("name ABC") << Write::Name << 0 << QStringLiteral("ABC") << QString() << 0
                              << QList<Change>{{150, "ABC"},
                                               {153, zeros(65)}}; // record bytes 68, 69 keep filler
    const QString name64(64, 'n');
    QTest::newRow("name of 64 zeroes bytes 64 to 67")
        << Write::Name << 10 << name64 << QString() << 0
        << QList<Change>{{nameOffset(10), name64.toLatin1() + zeros(4)}};
    QTest::newRow("empty name") << Write::Name << 1 << QString() << QString() << 0
                                << QList<Change>{{nameOffset(1), zeros(68)}};
    // Seven letters, a space and the euro sign take nine bytes, one per character, so 68 - 9 = 59
    // zeros follow. In UTF-8 the u with diaeresis and the euro sign would take more.
    QTest::newRow("name in the code page")
        << Write::Name << 2 << QStringLiteral("M\u00FCnchen \u20AC") << QString() << 0
        << QList<Change>{{nameOffset(2), QByteArray("M\xFCnchen \x80") + zeros(59)}};
    // A short name reads back as typed: zeros after it to the end of its field, or the old
    // name's last letters would stay ("AB" over "XYZ" would read "ABZ").
    QTest::newRow("short AB over XYZ") << Write::ShortName << 0 << QString() << QStringLiteral("AB")
                                       << 0 << QList<Change>{{220, QByteArray("AB\0", 3)}};
    QTest::newRow("short A over XYZ") << Write::ShortName << 0 << QString() << QStringLiteral("A")
                                      << 0 << QList<Change>{{220, QByteArray("A\0\0", 3)}};
    QTest::newRow("empty short name over XYZ")
        << Write::ShortName << 0 << QString() << QString() << 0 << QList<Change>{{220, zeros(3)}};
    QTest::newRow("short ABC over XYZ")
        << Write::ShortName << 0 << QString() << QStringLiteral("ABC") << 0
        << QList<Change>{{220, "ABC"}};
    QTest::newRow("team names of the last team")
        << Write::TeamNames << 324 << QStringLiteral("Zeta") << QStringLiteral("XY") << 0
        << QList<Change>{{50694, QByteArray("Zeta") + zeros(64)}, {50764, QByteArray("XY\0", 3)}};
    // A team without a short name, renamed: the empty short name is no reason to refuse.
    QTest::newRow("team names with an empty short name")
        << Write::TeamNames << 1 << QStringLiteral("New") << QString() << 0
        << QList<Change>{{nameOffset(1), QByteArray("New") + zeros(65)},
                         {shortNameOffset(1), zeros(3)}};
    QTest::newRow("slot 0") << Write::Slot << 0 << QString() << QString() << 0
                            << QList<Change>{{54512, zeros(1)}};
    QTest::newRow("slot 255 of the last team")
        << Write::Slot << 324 << QString() << QString() << 255 << QList<Change>{{58400, "\xFF"}};
}

void TestTeamDataLayout::writes()
{
    QFETCH(Write, write);
    QFETCH(int, team);
    QFETCH(QString, text);
    QFETCH(QString, shortText);
    QFETCH(int, slot);
    QFETCH(QList<Change>, changes);

    QTemporaryDir dir;
    const QString path = dir.filePath("unnamed_1165.bin.unzlib");
    WorkingCopyBuilder builder;
    // Gives team 0 the old short name that the "over XYZ" rows replace. It fills its field, so a
    // letter left behind would show.
    builder.shortName(0, "XYZ");
    QVERIFY(builder.writeTo(path));

    QString error;
    bool ok = false;
    switch (write) {
    case Write::Name:
        ok = writeAlone(&namePatch, path, team, text, &error);
        break;
    case Write::ShortName:
        ok = writeAlone(&shortNamePatch, path, team, shortText, &error);
        break;
    case Write::TeamNames:
        ok = writeTeamNames(path, team, text, shortText, &error);
        break;
    case Write::Slot:
        ok = writeSlot(path, team, quint8(slot), &error);
        break;
    }
    QVERIFY2(ok, qPrintable(error));

    // The builder still holds the bytes from before the write, since the write went to the file
    // only. Each change replaces as many bytes as it brings, so the size stays the same and later
    // offsets remain valid.
    QByteArray expected = builder.bytes();
    for (const Change &change : changes)
        expected.replace(change.offset, change.bytes.size(), change.bytes);
    QCOMPARE(readFile(path), expected);
    if (write == Write::ShortName || write == Write::TeamNames)
        QCOMPARE(zelmor::layout::readShortName(expected, team), shortText);
}

void TestTeamDataLayout::everyByteRoundTrips()
{
    // Save rewrites names the user did not touch, so reading and writing must be lossless for
    // every byte a name can hold.
    QByteArray all;
    // Starts at 1 because a zero byte ends a name and cannot be part of one. The character for a
    // byte is therefore at index byte - 1, for example 0x80 at 127.
    for (int byte = 1; byte <= 255; ++byte)
        all.append(char(byte));
    const QString text = decodeText(all.constData(), all.size());
    QCOMPARE(text.size(), 255);
    // The letters that differ from Latin-1, and a few that do not.
    const QList<QPair<int, char16_t>> known = {
        {0x41, u'A'},      {0x80, u'\u20AC'}, {0x8A, u'\u0160'}, {0x9F, u'\u0178'},
        {0x81, u'\u0081'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'}};
    for (const auto &[byte, unit] : known)
        QCOMPARE(text.at(byte - 1).unicode(), unit);
    // Where the platform has a Windows-1252 codec, it must agree byte for byte.
    QStringDecoder platform("windows-1252", QStringConverter::Flag::Stateless);
    // Without such a codec the comparison is skipped and the table above still applies. Bytes the
    // codec answers with U+FFFD are passed over too, as it has no character for them to compare.
    if (platform.isValid()) {
        const QString expected = platform.decode(all);
        for (int byte = 1; byte <= 255; ++byte) {
            if (expected.at(byte - 1) != QChar(0xFFFD))
                QCOMPARE(text.at(byte - 1), expected.at(byte - 1));
        }
    }
    QByteArray back;
    QString error;
    QVERIFY2(encodeText(text, &back, &error), qPrintable(error));
    QCOMPARE(back, all);

    QTemporaryDir dir;
    const QString path = dir.filePath("copy.unzlib");
    QVERIFY(WorkingCopyBuilder().writeTo(path));
    // Spreads the 255 characters over teams 0 to 3, at most 64 in each name: three full names and
    // a last one of 63, because mid() stops at the end of the text.
    for (int team = 0; team * kMaxNameLength < all.size(); ++team) {
        const QString name = text.mid(team * kMaxNameLength, kMaxNameLength);
        QVERIFY2(writeTeamNames(path, team, name, name.left(3), &error), qPrintable(error));
    }
    // Read only after the last write, so a write that damaged an earlier team's names would be
    // noticed.
    const QByteArray data = readFile(path);
    for (int team = 0; team * kMaxNameLength < all.size(); ++team) {
        QCOMPARE(zelmor::layout::readName(data, team),
                 text.mid(team * kMaxNameLength, kMaxNameLength));
        QCOMPARE(zelmor::layout::readShortName(data, team), text.mid(team * kMaxNameLength, 3));
    }
}

void TestTeamDataLayout::writeFailsWithoutTouchingTheFile_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<int>("team");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("fileSize"); // -1: no file
    QTest::addColumn<QString>("errorPart");

    const qsizetype full = WorkingCopyBuilder::kDefaultSize;
    // 65 characters would leave the name without a zero byte before the short name.
    QTest::newRow("name of 65") << Write::Name << 0 << QString(65, 'a') << full
                                << QStringLiteral("at most 64");
    QTest::newRow("name outside the code page")
        << Write::Name << 0 << QStringLiteral("Spartak \u0416") << full << QStringLiteral("U+0416");
    // The character takes two UTF-16 units, yet the message must give the single code point
    // U+1F600 and not one of its surrogates.
    QTest::newRow("character beyond the BMP")
        << Write::TeamNames << 0 << QStringLiteral("Ok") + QString::fromUcs4(U"\U0001F600") << full
        << QStringLiteral("U+1F600");
    // The game reads a name up to its first zero byte: the rest would be lost at the next read.
    QTest::newRow("zero character in a name")
        << Write::TeamNames << 0 << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << full
        << QStringLiteral("zero character at character 3");
    // Positions in the message count from 1: the zero is the first character here and the third in
    // the row above.
    QTest::newRow("zero character in a short name")
        << Write::ShortName << 0 << QString(QChar(0)) << full
        << QStringLiteral("zero character at character 1");
    QTest::newRow("short name of 4")
        << Write::ShortName << 0 << QStringLiteral("ABCD") << full << QStringLiteral("at most 3");
    // The name alone would be accepted. The unchanged file shows that the refused short name also
    // keeps the name from being written.
    QTest::newRow("good name, bad short name")
        << Write::TeamNames << 0 << QStringLiteral("ABCD") << full << QStringLiteral("at most 3");
    // Teams run from 0 to 324, so 325 is the first number past the end.
    QTest::newRow("no such team") << Write::Slot << 325 << QString() << full
                                  << QStringLiteral("no team 325");
    QTest::newRow("missing working copy")
        << Write::Slot << 0 << QString() << qsizetype(-1) << QStringLiteral("copy.unzlib");
    // One byte short: the slot of team 324 is at offset 58400, the first offset this file does not
    // have.
    QTest::newRow("working copy too short for the slot")
        << Write::Slot << 324 << QString() << qsizetype(58400) << QStringLiteral("58400 bytes");
    // The name of team 1 starts at 150 + 156 = 306, already past the end of a 300-byte file.
    QTest::newRow("working copy too short for the name")
        << Write::Name << 1 << QStringLiteral("A") << qsizetype(300) << QStringLiteral("300 bytes");
}

void TestTeamDataLayout::writeFailsWithoutTouchingTheFile()
{
    QFETCH(Write, write);
    QFETCH(int, team);
    QFETCH(QString, text);
    QFETCH(qsizetype, fileSize);
    QFETCH(QString, errorPart);

    QTemporaryDir dir;
    const QString path = dir.filePath("copy.unzlib");
    // The -1 that stands for a missing file is raised to 0 so that the builder gets a valid size.
    // The empty result is then never written or compared.
    const QByteArray before = WorkingCopyBuilder(std::max<qsizetype>(fileSize, 0)).bytes();
    if (fileSize >= 0) {
        // Closed at the end of this block, which flushes the bytes to disk before the write under
        // test opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }

    QString error;
    // Starts as true, the opposite of writes(), so a row whose write matches no case fails the
    // test instead of passing for a refused write.
    bool ok = true;
    switch (write) {
    case Write::Name:
        ok = writeAlone(&namePatch, path, team, text, &error);
        break;
    case Write::ShortName:
        ok = writeAlone(&shortNamePatch, path, team, text, &error);
        break;
    case Write::TeamNames:
        // left(4) is one character more than a short name may have. In the "good name, bad short
        // name" row it gives ABCD, which is what gets refused.
        ok = writeTeamNames(path, team, text, text.left(4), &error);
        break;
    case Write::Slot:
        ok = writeSlot(path, team, 9, &error);
        break;
    }
    QVERIFY(!ok);
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    // A refused write must leave the bytes as they were, and must not create a file where there
    // was none.
    if (fileSize >= 0)
        QCOMPARE(readFile(path), before);
    else
        QVERIFY(!QFile::exists(path));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTeamDataLayout)
#include "tst_team_data_layout.moc"
