/*
 * Checks how TeamTable reads a working copy and how its selection drives the detail fields. The
 * tests write a file with WorkingCopyBuilder into a temporary folder, load it, then compare
 * entries, selection state and DetailFields with the builder's defaults or with overrides. Two of
 * the tests are table-driven: a `_data` slot supplies the rows, and its partner runs once per row.
 * A load has to succeed before entries can be read or teams selected, so the tests assert its
 * result first and show the error text if it fails.
 */
#include "team_data_layout.h"
#include "team_table.h"
#include "working_copy_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using zelmor::DetailFields;
using zelmor::TeamTable;
using zelmor::test::WorkingCopyBuilder;
namespace layout = zelmor::layout;

namespace {

// Gives the slot as decimal text, the form used in DetailFields and slotTexts(); TeamEntry::slot
// is compared with the number itself.
QString slotText(int team)
{
    return QString::number(WorkingCopyBuilder::defaultSlot(team));
}

// Sets all five fields, so the "Banner number: " prefix that a default DetailFields carries in
// brojbannera is replaced and callers must spell out the whole text.
DetailFields fieldsOf(const QString &name, const QString &shortName, const QString &slot,
                      const QString &labelslot, const QString &brojbannera)
{
    DetailFields fields;
    fields.nazivtima = name;
    fields.nazivtimaSkraceno = shortName;
    fields.bannerDefault = slot;
    fields.labelslot = labelslot;
    fields.brojbannera = brojbannera;
    return fields;
}

} // namespace

namespace QTest {
// QCOMPARE calls this to print both values when they differ. Qt Test releases the result with
// delete[], which is why the text is copied with qstrdup. The single multi-argument arg() call
// keeps a "%1" inside a value from being substituted again.
template <> char *toString(const DetailFields &f)
{
    return qstrdup(qPrintable(
        QStringLiteral("{name '%1', short '%2', default '%3', labelslot "
                       "'%4', brojbannera '%5'}")
            .arg(f.nazivtima, f.nazivtimaSkraceno, f.bannerDefault, f.labelslot, f.brojbannera)));
}
} // namespace QTest

// Qt Test finds the private slots through the meta-object and pairs a test with its rows by name,
// so renaming a test means renaming its `_data` slot too.
class TestTeamTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadReadsEveryTeamAligned();
    void loadKeepsOddAndDuplicateNamesApart();
    void loadSelectsIndeks();
    void loadFailureLeavesNothingToWriteWith_data();
    void loadFailureLeavesNothingToWriteWith();
    void selectionCascade_data();
    void selectionCascade();

private:
    QString writeFixture(const WorkingCopyBuilder &builder, const QString &name = "copy.unzlib");

    // Owns the folder; destroying it removes the fixtures inside.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function and each data row, so no row sees files left by another.
void TestTeamTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString TestTeamTable::writeFixture(const WorkingCopyBuilder &builder, const QString &name)
{
    const QString path = m_dir->filePath(name);
    // QVERIFY can't be used here because it returns without a value on failure, so a failed write
    // aborts the run.
    if (!builder.writeTo(path))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestTeamTable::loadReadsEveryTeamAligned()
{
    TeamTable table;
    QString error;
    QVERIFY2(table.load(writeFixture(WorkingCopyBuilder()), &error), qPrintable(error));
    QCOMPARE(table.count(), 325);
    QCOMPARE(table.names().size(), 325);
    QCOMPARE(table.slotTexts().size(), 325);
    // Both ends and the middle are sampled because an error in the record stride grows with the
    // index. For team 324 the name offset is 150 + 156 * 324 = 50694 and the slot position is
    // 54513 + 12 * 324 = 58401.
    for (int team : {0, 1, 162, 323, 324}) {
        const zelmor::TeamEntry &entry = table.entry(team);
        QCOMPARE(entry.name, WorkingCopyBuilder::defaultName(team));
        QCOMPARE(table.names().at(team), entry.name);
        QCOMPARE(entry.shortName, WorkingCopyBuilder::defaultShortName(team));
        QCOMPARE(entry.nameOffset, 150 + 156 * team);
        QCOMPARE(entry.slot, WorkingCopyBuilder::defaultSlot(team));
        QCOMPARE(table.slotTexts().at(team), slotText(team));
        QCOMPARE(entry.slotPosition, 54513 + 12 * team);
    }

    // Nothing past the last slot byte is needed.
    QVERIFY2(
        table.load(writeFixture(WorkingCopyBuilder(layout::kMinWorkingCopySize), "exact"), &error),
        qPrintable(error));
    QCOMPARE(table.entry(324).slot, WorkingCopyBuilder::defaultSlot(324));
}

void TestTeamTable::loadKeepsOddAndDuplicateNamesApart()
{
    WorkingCopyBuilder builder;
    // Equal names with different slots: only the index can tell teams 10 and 11 apart.
    builder.name(10, "Milan").name(11, "Milan").slot(10, 40).slot(11, 41);
    // A leading zero byte must give an empty name while the short name is still read. The explicit
    // length 3 keeps the terminator in the array.
    builder.rawRecord(12, QByteArray(1, '\0')).shortName(12, QByteArray("AB\0", 3));
    // With no terminator anywhere, the name must stop after the record's 156 bytes and the short
    // name after three characters.
    builder.rawRecord(13, QByteArray(156, 'q'));

    TeamTable table;
    QString error;
    QVERIFY2(table.load(writeFixture(builder), &error), qPrintable(error));
    QCOMPARE(table.entry(12).name, QString());
    QCOMPARE(table.entry(12).shortName, QStringLiteral("AB"));
    QCOMPARE(table.entry(13).name, QString(156, 'q'));
    QCOMPARE(table.entry(13).shortName, QStringLiteral("qqq"));

    // Selection goes by index: the second of two equal names is its own team.
    table.selectTeam(11);
    QCOMPARE(table.selectedTeam(), 11);
    QCOMPARE(table.fields(), fieldsOf("Milan", "011", "41", "This is the default slot of: Milan",
                                      "Banner number: 11"));
    QCOMPARE(table.entry(table.selectedTeam()).nameOffset, 150 + 156 * 11);
}

void TestTeamTable::loadSelectsIndeks()
{
    TeamTable table;
    QCOMPARE(table.indeks(), 0);
    QCOMPARE(table.fields(), DetailFields());
    // An unloaded table still shows the bare prefix, so "no team" does not mean that all the
    // fields are empty.
    QCOMPARE(table.fields().brojbannera, QStringLiteral("Banner number: "));

    QString error;
    const QString path = writeFixture(WorkingCopyBuilder());
    QVERIFY2(table.load(path, &error), qPrintable(error));
    QCOMPARE(table.selectedTeam(), 0);

    // Selecting 9 leaves indeks at 5, so the next load has to move the selection back to 5.
    table.setIndeks(5);
    table.selectTeam(9);
    QVERIFY2(table.load(path, &error), qPrintable(error));
    QCOMPARE(table.selectedTeam(), 5);
    QCOMPARE(table.chooserEntry(), 5);
    QCOMPARE(table.chosenName(), QStringLiteral("Team 5"));
    QCOMPARE(table.entry(table.selectedTeam()).nameOffset, 930);
    QCOMPARE(table.fields(), fieldsOf("Team 5", "005", slotText(5),
                                      "This is the default slot of: Team 5", "Banner number: 5"));

    // indeks is kept across loads of other files and refuses what is no team.
    table.setIndeks(325);
    table.setIndeks(-1);
    QVERIFY2(table.load(writeFixture(WorkingCopyBuilder().name(5, "Other"), "second"), &error),
             qPrintable(error));
    QCOMPARE(table.indeks(), 5);
    QCOMPARE(table.fields().nazivtima, QStringLiteral("Other"));
}

void TestTeamTable::loadFailureLeavesNothingToWriteWith_data()
{
    // The explicit qsizetype casts in the rows are needed because a value's type must match its
    // column's type exactly.
    QTest::addColumn<qsizetype>("size"); // -1: no file, -2: a folder
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("missing") << qsizetype(-1) << QStringLiteral("cannot be read");
    QTest::newRow("a folder") << qsizetype(-2) << QStringLiteral("is a folder, not a file");
    QTest::newRow("empty") << qsizetype(0) << QStringLiteral("holds 0 bytes, too few");
    QTest::newRow("one byte short of the last slot")
        << qsizetype(58400) << QStringLiteral("holds 58400 bytes, too few");
}

void TestTeamTable::loadFailureLeavesNothingToWriteWith()
{
    QFETCH(qsizetype, size);
    QFETCH(QString, errorPart);

    TeamTable table;
    QString error;
    // A good load and a selection come first, so the checks below prove that the failed load
    // clears existing state.
    QVERIFY2(table.load(writeFixture(WorkingCopyBuilder(), "good"), &error), qPrintable(error));
    table.setIndeks(3);
    table.selectTeam(3);

    const QString path = m_dir->filePath("bad file.unzlib");
    if (size >= 0)
        QVERIFY(WorkingCopyBuilder(size).writeTo(path));
    else if (size == -2)
        QVERIFY(QDir().mkpath(path));
    QVERIFY(!table.load(path, &error));
    // What went wrong, with the file, and what to do.
    QVERIFY2(error.contains(errorPart) && error.endsWith("Open the game file again."),
             qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));

    // The previous file's teams are gone, so nothing can be written on their strength.
    QVERIFY(!table.isLoaded());
    QCOMPARE(table.count(), 0);
    QCOMPARE(table.selectedTeam(), -1);
    QCOMPARE(table.chooserEntry(), -1);
    QCOMPARE(table.fields(), DetailFields());
    // indeks outlives the failure, although the selection drops to -1.
    QCOMPARE(table.indeks(), 3);
    table.selectTeam(0);
    QCOMPARE(table.selectedTeam(), -1);
}

void TestTeamTable::selectionCascade_data()
{
    // Steps: "select N" (team list), "choose N" (chooser entry), "type N" (user edits the
    // chooser's text while it reports entry N).
    QTest::addColumn<QStringList>("steps");
    // selected, chooser and chosenName are team numbers; -1 stands for no entry, and for
    // chosenName it means an empty string.
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("chooser");
    QTest::addColumn<int>("chosenName");
    QTest::addColumn<DetailFields>("fields");

    QTest::newRow("select") << QStringList{"select 3"} << 3 << 3 << 3
                            << fieldsOf("Team 3", "003", slotText(3),
                                        "This is the default slot of: Team 3", "Banner number: 3");
    // Choosing an entry changes labelslot and brojbannera but leaves the selected team's name,
    // short name and default slot alone.
    QTest::newRow("choose another team's slot")
        << QStringList{"select 3", "choose 7"} << 3 << 7 << 7
        << fieldsOf("Team 3", "003", slotText(3), "This is the default slot of: Team 7",
                    "Banner number: 7");
    QTest::newRow("typing with the list closed")
        << QStringList{"select 3", "type -1"} << 3 << -1 << -1
        << fieldsOf("Team 3", "003", slotText(3), "", "-1");
    // Typing yields the plain name and number, "Team 4" and "4", without the prefixes that
    // choosing adds.
    QTest::newRow("typing while an entry is reported")
        << QStringList{"select 3", "type 4"} << 3 << 4 << 4
        << fieldsOf("Team 3", "003", slotText(3), "Team 4", "4");
    QTest::newRow("the next selection realigns")
        << QStringList{"select 3", "choose 7", "type -1", "select 8"} << 8 << 8 << 8
        << fieldsOf("Team 8", "008", slotText(8), "This is the default slot of: Team 8",
                    "Banner number: 8");
    // choose -1 is ignored, whereas type -1 in the rows above does set the chooser to -1.
    QTest::newRow("no such team changes nothing")
        << QStringList{"select 3", "select 325", "choose -1", "choose 325"} << 3 << 3 << 3
        << fieldsOf("Team 3", "003", slotText(3), "This is the default slot of: Team 3",
                    "Banner number: 3");
    QTest::newRow("last team") << QStringList{"select 324", "choose 0"} << 324 << 0 << 0
                               << fieldsOf("Team 324", "324", slotText(324),
                                           "This is the default slot of: Team 0",
                                           "Banner number: 0");
}

void TestTeamTable::selectionCascade()
{
    QFETCH(QStringList, steps);
    QFETCH(int, selected);
    QFETCH(int, chooser);
    QFETCH(int, chosenName);
    QFETCH(DetailFields, fields);

    TeamTable table;
    QString error;
    QVERIFY2(table.load(writeFixture(WorkingCopyBuilder()), &error), qPrintable(error));
    for (const QString &step : steps) {
        // A step is one verb, one space and one number. An unknown verb falls through to
        // editChooserText, and toInt() turns a malformed number into 0, so a typo in a row is not
        // reported as such.
        const QStringList words = step.split(' ');
        const int index = words.at(1).toInt();
        if (words.at(0) == "select")
            table.selectTeam(index);
        else if (words.at(0) == "choose")
            table.chooseEntry(index);
        else
            table.editChooserText(index);
    }
    QCOMPARE(table.selectedTeam(), selected);
    QCOMPARE(table.chooserEntry(), chooser);
    QCOMPARE(table.chosenName(),
             chosenName < 0 ? QString() : WorkingCopyBuilder::defaultName(chosenName));
    QCOMPARE(table.fields(), fields);
}

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestTeamTable)
#include "tst_team_table.moc"
