// What a table of changes does to a working copy: the fields it alters, as the game will read
// them, and the bytes written for them, all of them or none.

#include "tables/team_changes.h"
#include "tables/team_merge.h"
#include "team_data_layout.h"
#include "test_files.h"
#include "working_copy_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using zelmor::tables::FieldChange;
using zelmor::tables::TableProblem;
using zelmor::tables::TableProblems;
using zelmor::tables::TeamChange;
using zelmor::test::readFile;
using zelmor::test::WorkingCopyBuilder;

namespace {

// A name field as a name write leaves it: the name, then zeros up to record byte 67.
QByteArray nameField(const QByteArray &name)
{
    return name + QByteArray(68 - name.size(), '\0');
}

// The working copy the cases start from: the builder's, and a team whose record holds no zero
// byte, so that its name reads on through the short name.
WorkingCopyBuilder teams()
{
    WorkingCopyBuilder builder;
    builder.rawRecord(40, QByteArray(zelmor::layout::kRecordSize, 'r'));
    return builder;
}

QList<TeamChange> tableOf(const QByteArray &csv)
{
    QList<TeamChange> changes;
    TableProblems problems;
    if (!zelmor::tables::readChanges(csv, &changes, &problems))
        qFatal("bad table in a test: %s", qPrintable(problems.kept().value(0).message));
    return changes;
}

QStringList described(const QList<FieldChange> &changes)
{
    QStringList lines;
    for (const FieldChange &change : changes)
        lines << zelmor::tables::describeChange(change) + " (" + change.teamName + ")";
    return lines;
}

TeamChange renameOf(int team, const QString &name)
{
    TeamChange change;
    change.team = team;
    change.name = name;
    return change;
}

// The teams() working copy with edits (WorkingCopyBuilder::edited).
QByteArray editedTeams(const QStringList &edits)
{
    return teams().edited(edits).bytes();
}

} // namespace

Q_DECLARE_METATYPE(QList<TeamChange>)

class TestTeamChanges : public QObject
{
    Q_OBJECT

private slots:
    void comparesAndWrites_data();
    void comparesAndWrites();
    void refusedWriteLeavesTheFileAsItWas_data();
    void refusedWriteLeavesTheFileAsItWas();
    void workingCopyThatIsNoFileIsRefused_data();
    void workingCopyThatIsNoFileIsRefused();
    void onlyNewValuesFollowTheWritingRules_data();
    void onlyNewValuesFollowTheWritingRules();
    void tableProblemsComeWithTheValues_data();
    void tableProblemsComeWithTheValues();
    void summaryUsesTheFieldsNames();
    void anotherCopysTeamsChangeWhatDiffers_data();
    void anotherCopysTeamsChangeWhatDiffers();
    void anotherCopysFieldsGoBackAsTheirBytesStand_data();
    void anotherCopysFieldsGoBackAsTheirBytesStand();
    void mergeTakesWhatTheSourceChanged_data();
    void mergeTakesWhatTheSourceChanged();
};

void TestTeamChanges::comparesAndWrites_data()
{
    // The table; each change "team N field: before → after (name before)"; the counts as
    // "teams names shorts slots"; the working copy afterwards.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("a rename") << QByteArray("index,name\n3,New\n")
                              << QStringList{"team 3 name: \"Team 3\" → \"New\" (Team 3)"}
                              << "1 1 0 0" << teams().rawRecord(3, nameField("New")).bytes();
    // Fields in their own order, whatever the columns' order; rows in table order.
    QTest::newRow("every field of two teams, in table order")
        << QByteArray("slot,short,name,index\n0,XYZ,Last,324\n255,ABC,First,0\n")
        << QStringList{"team 324 name: \"Team 324\" → \"Last\" (Team 324)",
                       "team 324 short name: \"324\" → \"XYZ\" (Team 324)",
                       "team 324 slot: 204 → 0 (Team 324)",
                       "team 0 name: \"Team 0\" → \"First\" (Team 0)",
                       "team 0 short name: \"000\" → \"ABC\" (Team 0)",
                       "team 0 slot: 0 → 255 (Team 0)"}
        << "2 2 2 2"
        << teams()
               .rawRecord(324, nameField("Last"))
               .shortName(324, "XYZ")
               .slot(324, 0)
               .rawRecord(0, nameField("First"))
               .shortName(0, "ABC")
               .slot(0, 255)
               .bytes();
    // Not written again: a name write would zero the bytes after the old name's zero byte.
    QTest::newRow("values the working copy holds")
        << QByteArray("index,name,short,slot\n11,Team 11,011,33\n") << QStringList() << "0 0 0 0"
        << teams().bytes();
    QTest::newRow("some values held, one not") << QByteArray("index,name,slot\n11,Team 11,34\n")
                                               << QStringList{"team 11 slot: 33 → 34 (Team 11)"}
                                               << "1 0 0 1" << teams().slot(11, 34).bytes();
    // Its name runs on through the short name, so the game reads a new name too.
    QTest::newRow("short name of a team whose name has no end")
        << QByteArray("index,short\n40,QRS\n")
        << QStringList{"team 40 name: \"" + QString(156, 'r') + "\" → \"" + QString(70, 'r') +
                           "QRS" + QString(83, 'r') + "\" (" + QString(156, 'r') + ")",
                       "team 40 short name: \"rrr\" → \"QRS\" (" + QString(156, 'r') + ")"}
        << "1 1 1 0" << teams().shortName(40, "QRS").bytes();
}

void TestTeamChanges::comparesAndWrites()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, changes);
    QFETCH(QString, counts);
    QFETCH(QByteArray, after);
    const QList<TeamChange> table = tableOf(csv);
    const QByteArray before = teams().bytes();

    QList<FieldChange> compared;
    QString error;
    QVERIFY2(zelmor::tables::compareChanges(before, table, &compared, &error), qPrintable(error));
    QCOMPARE(described(compared), changes);
    const zelmor::tables::ChangeCount count = zelmor::tables::countChanges(compared);
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(count.teamCount)
                 .arg(count.nameCount)
                 .arg(count.shortNameCount)
                 .arg(count.slotCount),
             counts);

    QTemporaryDir dir;
    const QString path = dir.filePath("unnamed_1165.bin.unzlib");
    QVERIFY(teams().writeTo(path));
    QList<FieldChange> written;
    QVERIFY2(zelmor::tables::writeChanges(path, table, &written, &error), qPrintable(error));
    QCOMPARE(described(written), changes);
    QCOMPARE(readFile(path), after);
}

void TestTeamChanges::refusedWriteLeavesTheFileAsItWas_data()
{
    // The changes; the working copy's size (-1: no file); what the error must say.
    QTest::addColumn<QList<TeamChange>>("changes");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("errorPart");

    const qsizetype full = WorkingCopyBuilder::kDefaultSize;
    // The good row first: a writer that went row by row would have written it.
    QTest::newRow("a good row, then a name the code page cannot hold")
        << QList<TeamChange>{renameOf(1, "Good"), renameOf(2, QStringLiteral("Spartak \u0416"))}
        << full << "U+0416";
    QTest::newRow("a good row, then a name too long")
        << QList<TeamChange>{renameOf(1, "Good"), renameOf(2, QString(65, 'n'))} << full
        << "at most 64";
    QTest::newRow("no such team") << QList<TeamChange>{renameOf(1, "Good"), renameOf(325, "X")}
                                  << full << "no team 325";
    QTest::newRow("working copy too short for the team tables")
        << QList<TeamChange>{renameOf(1, "Good")} << qsizetype(58400) << "58400 bytes";
    QTest::newRow("no working copy")
        << QList<TeamChange>{renameOf(1, "Good")} << qsizetype(-1) << "copy.unzlib";
}

void TestTeamChanges::refusedWriteLeavesTheFileAsItWas()
{
    QFETCH(QList<TeamChange>, changes);
    QFETCH(qsizetype, size);
    QFETCH(QString, errorPart);
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.unzlib");
    const QByteArray before = WorkingCopyBuilder(std::max<qsizetype>(size, 0)).bytes();
    if (size >= 0)
        QVERIFY(zelmor::test::writeFile(path, before));

    QList<FieldChange> written{FieldChange()};
    QString error;
    QVERIFY(!zelmor::tables::writeChanges(path, changes, &written, &error));
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    if (size >= 0) {
        QCOMPARE(readFile(path), before);
        QList<FieldChange> compared;
        QVERIFY(!zelmor::tables::compareChanges(before, changes, &compared, &error));
        QVERIFY2(error.contains(errorPart), qPrintable(error));
    } else {
        QVERIFY(!QFile::exists(path));
    }
}

void TestTeamChanges::workingCopyThatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("refusal");
    // A FIFO in the working copy's place would hold the reader for good; /dev/zero never ends.
    QTest::newRow("a named pipe") << "fifo"
                                  << "is a named pipe (FIFO), not a file";
    QTest::newRow("a link to /dev/zero") << "/dev/zero"
                                         << "is a device, not a file";
    QTest::newRow("a folder") << "folder"
                              << "is a folder, not a file";
}

void TestTeamChanges::workingCopyThatIsNoFileIsRefused()
{
    QFETCH(QString, entry);
    QFETCH(QString, refusal);
    if (const char *why = zelmor::test::cannotMakeNonFile(entry))
        QSKIP(why);
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.unzlib");
    QVERIFY(zelmor::test::makeNonFile(entry, path));

    QList<FieldChange> written;
    QString error;
    QVERIFY(!zelmor::tables::writeChanges(path, {renameOf(1, "Good")}, &written, &error));
    QVERIFY2(error.contains("copy.unzlib " + refusal), qPrintable(error));
    QVERIFY(written.isEmpty());
}

void TestTeamChanges::onlyNewValuesFollowTheWritingRules_data()
{
    // The table, read against a working copy that holds a name of 70 characters (team 3), a name
    // and a short name with control characters (teams 4 and 5); each problem as
    // "LINE:COLUMN: part of its message", empty when the table may be applied.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("problems");

    const QByteArray longName(70, 'L');
    QTest::newRow("values the file holds, however long or odd, are no change")
        << QByteArray("index,name,short\n3,") + longName + ",\n4,\"Bell\x07\",\n5,,\"\x1B\x07\"\n"
        << QStringList();
    QTest::newRow("a new name too long, over a long one too")
        << QByteArray("index,name\n1,") + QByteArray(65, 'n') + "\n3," + longName + "x\n"
        << QStringList{"2:name: at most 64", "3:name: at most 64"};
    QTest::newRow("a new short name too long")
        << QByteArray("index,short\n1,ABCD\n")
        << QStringList{"2:short: the short name \"ABCD\" is too long: at most 3 characters fit"};
    // Four-byte UTF-8 is UTF-8 too: read as Windows-1252 it would pass as "ðŸ˜€".
    QTest::newRow("not Windows-1252")
        << QByteArray("index,name,short\n1,Ωmega,\n2,,\xF0\x9F\x98\x80\n")
        << QStringList{"2:name: the name \"Ωmega\" holds the character \"Ω\" (U+03A9)",
                       "3:short: the short name \"😀\" holds the character \"😀\" (U+1F600)"};
    // What a spreadsheet's Alt+Enter puts in a cell, and an escape that would reach a terminal.
    QTest::newRow("a new line break")
        << QByteArray("index,name\n1,\"Two\nLines\"\n2,\"Cr\rLf\"\n")
        << QStringList{"2:name: control character \\x0A at character 4",
                       "4:name: control character \\x0D at character 3"};
    QTest::newRow("a new escape, and one beside a control character the name has")
        << QByteArray("index,name,short\n1,A\x1B[2J,\n4,Bell\x07\x1B,\n5,,\x1B\x1B\x07\n")
        << QStringList{"2:name: control character \\x1B at character 2",
                       "3:name: control character \\x1B at character 6"};
    // The message quotes the start of the cell and gives its length, never the megabyte.
    QTest::newRow("a megabyte in a cell")
        << QByteArray("index,name\n1,") + QByteArray(1024 * 1024, 'A') + "\n"
        << QStringList{"2:name: the name \"" + QString(40, 'A') +
                       "…\" (1048576 characters) is too long"};
}

void TestTeamChanges::onlyNewValuesFollowTheWritingRules()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, problems);
    WorkingCopyBuilder builder = teams();
    builder.name(3, QByteArray(70, 'L'))
        .name(4, "Bell\x07")
        .shortName(5, QByteArray("\x1B\x07\0", 3));
    TableProblems found;
    const QList<TeamChange> table = tableOf(csv);
    zelmor::tables::checkValues(builder.bytes(), table, &found);
    QCOMPARE(found.count(), problems.size());
    for (int i = 0; i < problems.size(); ++i) {
        const TableProblem &problem = found.kept().at(i);
        const QStringList expected = problems.at(i).split(QStringLiteral(": "));
        QCOMPARE(QStringLiteral("%1:%2").arg(QString::number(problem.line), problem.column),
                 expected.at(0));
        QVERIFY2(problem.message.contains(expected.mid(1).join(QStringLiteral(": "))),
                 qPrintable(problem.message));
        QVERIFY2(problem.message.size() < 300, qPrintable(problem.message.left(300)));
        // Words that follow "line 2 (team 1, Team 1): ", the team as the working copy names it.
        QVERIFY2(problem.message.at(0).isLower() && !problem.message.endsWith('.'),
                 qPrintable(problem.message));
        const auto row = std::find_if(table.begin(), table.end(), [&](const TeamChange &change) {
            return change.line == problem.line;
        });
        QVERIFY(row != table.end());
        QCOMPARE(problem.team, row->team);
        QCOMPARE(problem.teamName, zelmor::layout::readName(builder.bytes(), row->team));
    }
    if (problems.isEmpty()) {
        QList<FieldChange> compared;
        QString error;
        QVERIFY2(zelmor::tables::compareChanges(builder.bytes(), table, &compared, &error),
                 qPrintable(error));
        QCOMPARE(compared.size(), 0);
    }
}

void TestTeamChanges::tableProblemsComeWithTheValues_data()
{
    // A table with problems of its own form, its values checked against the teams() working
    // copy all the same: every problem, as "LINE:COLUMN: part of its message", in line order (at
    // one line the form's first); how many there are in all, kept or not.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<int>("count");

    QTest::newRow("a slot, a letter and a short name, each in its row")
        << QByteArray("index,name,short,slot\n1,,,300\n2,Łódź,,\n3,,LOKO,\n")
        << QStringList{"2:slot: \"300\" is not a slot",
                       "3:name: the name \"Łódź\" holds the character \"Ł\"",
                       "4:short: the short name \"LOKO\" is too long"}
        << 3;
    QTest::newRow("all three in one row")
        << QByteArray("index,name,short,slot\n1,Łódź,LOKO,300\n")
        << QStringList{"2:slot: \"300\" is not a slot", "2:name: \"Ł\"", "2:short: \"LOKO\""} << 3;
    QTest::newRow("a row of no team between values")
        << QByteArray("index,short\n1,ABCD\nx,AB\n2,Ωm\n")
        << QStringList{"2:short: \"ABCD\" is too long", "3:index: \"x\" is not a team",
                       "4:short: \"Ω\""}
        << 3;
    QTest::newRow("a team twice: its first row's value is checked")
        << QByteArray("index,short\n4,ABCD\n4,AB\n")
        << QStringList{"2:short: \"ABCD\"", "3:index: team 4 has a row on line 2 already"} << 2;
    // The first listed are the first by line, whichever check found them; all are counted.
    QTest::newRow("more than are listed")
        << QByteArray("index,short\n1,LOKO\n") + QByteArray("x,\n").repeated(30) + "2,WISL\n"
        << QStringList{"2:short: \"LOKO\""} + QStringList(19, "0:index: is not a team") << 32;
}

void TestTeamChanges::tableProblemsComeWithTheValues()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, problems);
    QFETCH(int, count);
    QList<TeamChange> table;
    TableProblems read;
    QVERIFY(!zelmor::tables::readChanges(csv, &table, &read));
    const QByteArray bytes = teams().bytes();
    TableProblems found;
    zelmor::tables::checkValues(bytes, table, &found);
    QCOMPARE(found.count(), qsizetype(count));
    QCOMPARE(found.kept().size(), std::min(qsizetype(count), zelmor::tables::kListedProblems));
    int line = 0;
    for (int i = 0; i < found.kept().size(); ++i) {
        const TableProblem &problem = found.kept().at(i);
        QVERIFY2(problem.line >= line, "out of line order");
        line = problem.line;
        const QString expected = problems.value(std::min(i, int(problems.size()) - 1));
        const QString place = expected.section(": ", 0, 0);
        if (!place.startsWith("0:"))
            QCOMPARE(QStringLiteral("%1:%2").arg(QString::number(problem.line), problem.column),
                     place);
        QVERIFY2(problem.message.contains(expected.section(": ", 1)), qPrintable(problem.message));
    }
    // Rows of a table with problems are never written, whatever a caller does with them.
    QList<FieldChange> changes;
    QString error;
    QVERIFY(!zelmor::tables::compareChanges(bytes, table, &changes, &error));
    QVERIFY2(error.contains("The table has problems"), qPrintable(error));
    QTemporaryDir dir;
    const QString path = dir.filePath("unnamed_1165.bin.unzlib");
    QVERIFY(zelmor::test::writeFile(path, bytes));
    QVERIFY(!zelmor::tables::writeChanges(path, table, &changes, &error));
    QCOMPARE(readFile(path), bytes);
}

// The dry run and the window's preview count and name the fields with the same words.
void TestTeamChanges::summaryUsesTheFieldsNames()
{
    const QList<FieldChange> changes{{1, "A", "name", "A", "B"},
                                     {1, "A", "short", "AAA", "BBB"},
                                     {2, "C", "short", "CCC", "DDD"},
                                     {2, "C", "slot", "1", "2"}};
    QCOMPARE(zelmor::tables::summarizeChanges(changes),
             QStringLiteral("2 teams (1 name, 2 short names, 1 slot)"));
    QCOMPARE(zelmor::tables::describeChange(changes.at(1)),
             QStringLiteral("team 1 short name: \"AAA\" → \"BBB\""));
    QCOMPARE(zelmor::tables::fieldLabel(zelmor::tables::kShortColumn),
             QStringLiteral("short name"));
}

void TestTeamChanges::anotherCopysTeamsChangeWhatDiffers_data()
{
    // The kinds of field taken (as --only names them; empty: none); the changes found.
    QTest::addColumn<QString>("only");
    QTest::addColumn<QStringList>("changes");
    const QString emptied = "team 20 name: \"Team 20\" → \"\" (Team 20)";
    const QString emptiedShort = "team 21 short name: \"021\" → \"\" (Team 21)";
    const QString renamed = "team 22 name: \"Team 22\" → \"New\" (Team 22)";
    const QString moved = "team 23 slot: 69 → 7 (Team 23)";
    // An empty name or short name differs too: no table can say so (its empty cell keeps).
    QTest::newRow("every field") << "name,short,slot"
                                 << QStringList{emptied, emptiedShort, renamed, moved};
    QTest::newRow("names") << "name" << QStringList{emptied, renamed};
    QTest::newRow("short names") << "short" << QStringList{emptiedShort};
    QTest::newRow("slots") << "slot" << QStringList{moved};
    QTest::newRow("names and slots") << "name,slot" << QStringList{emptied, renamed, moved};
    QTest::newRow("none") << "" << QStringList();
}

void TestTeamChanges::anotherCopysTeamsChangeWhatDiffers()
{
    using zelmor::tables::FieldChoice;
    QFETCH(QString, only);
    QFETCH(QStringList, changes);
    const QStringList kinds = only.split(',');
    const FieldChoice choice{kinds.contains("name"), kinds.contains("short"),
                             kinds.contains("slot")};
    const QByteArray target = teams().bytes();
    const QByteArray source =
        teams().name(20, "").shortName(21, QByteArray(3, '\0')).name(22, "New").slot(23, 7).bytes();
    const QList<TeamChange> rows = zelmor::tables::rowsFromGameFile(source);
    // Every team, every value: applied to the source itself, they change nothing.
    QCOMPARE(rows.size(), zelmor::layout::kTeamCount);
    QList<FieldChange> found;
    QString error;
    QVERIFY2(zelmor::tables::compareChanges(source, rows, &found, &error), qPrintable(error));
    QCOMPARE(found.size(), 0);

    TableProblems problems;
    const QList<TeamChange> taken = zelmor::tables::onlyFields(rows, choice);
    zelmor::tables::checkValues(target, taken, &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.kept().value(0).message));
    QVERIFY2(zelmor::tables::compareChanges(target, taken, &found, &error), qPrintable(error));
    QCOMPARE(described(found), changes);
    // The changes of every field, limited afterwards (as the preview's check boxes do), are the
    // same; and they alter exactly the kinds of field their choice takes.
    QList<FieldChange> every;
    QVERIFY2(zelmor::tables::compareChanges(target, rows, &every, &error), qPrintable(error));
    QCOMPARE(described(zelmor::tables::onlyFields(every, choice)), changes);
    QVERIFY(zelmor::tables::fieldsChanged(found) == choice);
}

void TestTeamChanges::anotherCopysFieldsGoBackAsTheirBytesStand_data()
{
    // Team 30 of another game file: the bytes at its record's start and its short name field
    // (empty: as the builder has them); the kinds of field taken (as --only names them).
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("shortField");
    QTest::addColumn<QString>("only");
    const QByteArray escape("Esc\x1B[2J and tab\t");
    // Names that game files people share do hold, though no one may type them.
    QTest::newRow("a name of 66 characters") << QByteArray(66, 'L') + '\0' << QByteArray() << "";
    QTest::newRow("a name of 69 characters, no zero before the short name")
        << QByteArray(69, 'M') << QByteArray() << "";
    QTest::newRow("control characters") << escape + '\0' << QByteArray() << "";
    QTest::newRow("control characters, names only")
        << escape + '\0' << QByteArray("X\x01Y") << "name";
    QTest::newRow("bytes after the name's end")
        << QByteArray("Short\0kept \x01 tail\0\0more", 23) << QByteArray() << "";
    QTest::newRow("a short name with a control character, short names only") << QByteArray()
                                                                             << QByteArray("\x07"
                                                                                           "AB")
                                                                             << "short";
    QTest::newRow("a short name ended early, its last byte kept")
        << QByteArray() << QByteArray("A\0Z", 3) << "";
    QTest::newRow("an empty name") << QByteArray(1, '\0') << QByteArray() << "";
}

void TestTeamChanges::anotherCopysFieldsGoBackAsTheirBytesStand()
{
    // A restore from an untouched copy gives back exactly its bytes: the writing rules are for
    // typed values, not for a game file's own.
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, shortField);
    QFETCH(QString, only);
    const int team = 30;
    using zelmor::layout::kNameFieldSize;
    using zelmor::layout::nameOffset;
    using zelmor::layout::shortNameOffset;
    WorkingCopyBuilder builder = teams();
    if (!record.isEmpty())
        builder.rawRecord(team, record);
    if (!shortField.isEmpty())
        builder.shortName(team, shortField);
    const QByteArray source = builder.bytes();
    const QByteArray target = teams().bytes();
    const QStringList kinds =
        only.isEmpty() ? QStringList{"name", "short", "slot"} : only.split(',');
    const zelmor::tables::FieldChoice choice{kinds.contains("name"), kinds.contains("short"),
                                             kinds.contains("slot")};
    const QList<TeamChange> rows =
        zelmor::tables::onlyFields(zelmor::tables::rowsFromGameFile(source), choice);

    TableProblems problems;
    zelmor::tables::checkValues(target, rows, &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.kept().value(0).message));
    QTemporaryDir dir;
    const QString path = dir.filePath("working copy");
    QVERIFY(zelmor::test::writeFile(path, target));
    QList<FieldChange> written;
    QString error;
    QVERIFY2(zelmor::tables::writeChanges(path, rows, &written, &error), qPrintable(error));
    QVERIFY(!written.isEmpty());
    // The fields taken hold the source's bytes, whole; every other byte is the target's.
    QByteArray expected = target;
    if (choice.names)
        expected.replace(nameOffset(team), kNameFieldSize,
                         source.mid(nameOffset(team), kNameFieldSize));
    if (choice.shortNames)
        expected.replace(shortNameOffset(team), 3, source.mid(shortNameOffset(team), 3));
    QCOMPARE(readFile(path), expected);
    if (choice == zelmor::tables::FieldChoice())
        QCOMPARE(readFile(path), source);
}

void TestTeamChanges::mergeTakesWhatTheSourceChanged_data()
{
    // The edits of the game file (yours) and of the source (theirs) to the base, teams(), as
    // editedTeams() takes them; the kinds of field taken (as --only names them); the changes the
    // merge makes in the game file, as described(); the conflicts, as describeConflict() says.
    QTest::addColumn<QStringList>("yours");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QString>("only");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("conflicts");
    const QString every = "name,short,slot";
    QTest::newRow("yours kept: the source left the field as the base has it")
        << QStringList{"10 name Mine", "10 short MIN", "10 slot 7"} << QStringList() << every
        << QStringList() << QStringList();
    QTest::newRow("theirs taken: the game file left it")
        << QStringList() << QStringList{"10 name Theirs", "11 short THE", "12 slot 200"} << every
        << QStringList{"team 10 name: \"Team 10\" → \"Theirs\" (Team 10)",
                       "team 11 short name: \"011\" → \"THE\" (Team 11)",
                       "team 12 slot: 36 → 200 (Team 12)"}
        << QStringList();
    // No table can say so: its empty cell keeps the value.
    QTest::newRow("theirs taken: an emptied name and short name")
        << QStringList() << QStringList{"14 name ", "15 short "} << every
        << QStringList{"team 14 name: \"Team 14\" → \"\" (Team 14)",
                       "team 15 short name: \"015\" → \"\" (Team 15)"}
        << QStringList();
    QTest::newRow("both changed to the same value")
        << QStringList{"10 name Same", "11 short SAM", "12 slot 9"}
        << QStringList{"10 name Same", "11 short SAM", "12 slot 9"} << every << QStringList()
        << QStringList();
    QTest::newRow("a conflict in each field, the game file's value kept")
        << QStringList{"10 name Mine", "11 short MIN", "12 slot 7"}
        << QStringList{"10 name Theirs", "11 short THE", "12 slot 200"} << every << QStringList()
        << QStringList{"team 10 name: base \"Team 10\", yours \"Mine\" (kept), theirs \"Theirs\"",
                       "team 11 short name: base \"011\", yours \"MIN\" (kept), theirs \"THE\"",
                       "team 12 slot: base 36, yours 7 (kept), theirs 200"};
    // Each field merges on its own: theirs taken, yours kept, the same, a conflict, in one team.
    QTest::newRow("a team with several fields")
        << QStringList{"20 short MIN", "20 slot 9", "21 name Mine"}
        << QStringList{"20 name Theirs", "20 short THE", "20 slot 9", "21 slot 1"} << every
        << QStringList{"team 20 name: \"Team 20\" → \"Theirs\" (Team 20)",
                       "team 21 slot: 63 → 1 (Mine)"}
        << QStringList{"team 20 short name: base \"020\", yours \"MIN\" (kept), theirs \"THE\""};
    // Conflicts and changes in team order, then name, short name, slot.
    QTest::newRow("conflicts and changes of several teams, in team order")
        << QStringList{"31 slot 1", "30 name Mine", "30 short MIN"}
        << QStringList{"31 slot 2", "30 name Theirs", "30 short THE", "32 name Taken"} << every
        << QStringList{"team 32 name: \"Team 32\" → \"Taken\" (Team 32)"}
        << QStringList{"team 30 name: base \"Team 30\", yours \"Mine\" (kept), theirs \"Theirs\"",
                       "team 30 short name: base \"030\", yours \"MIN\" (kept), theirs \"THE\"",
                       "team 31 slot: base 93, yours 1 (kept), theirs 2"};
    // Shown escaped: the conflicts go to a terminal.
    QTest::newRow("a conflict over a name with a control character")
        << QStringList{"10 name Tab\there"} << QStringList{"10 name Bell\x07"} << every
        << QStringList()
        << QStringList{"team 10 name: base \"Team 10\", yours \"Tab\\x09here\" (kept), theirs "
                       "\"Bell\\x07\""};
    // --only applies after the base, to the changes and the conflicts alike.
    QTest::newRow("names only") << QStringList{"10 name Mine", "11 slot 1"}
                                << QStringList{"10 name Theirs", "11 slot 2", "12 name Taken",
                                               "12 slot 200"}
                                << "name"
                                << QStringList{"team 12 name: \"Team 12\" → \"Taken\" (Team 12)"}
                                << QStringList{"team 10 name: base \"Team 10\", yours \"Mine\" "
                                               "(kept), theirs \"Theirs\""};
    QTest::newRow("slots only") << QStringList{"10 name Mine", "11 slot 1"}
                                << QStringList{"10 name Theirs", "11 slot 2", "12 name Taken",
                                               "12 slot 200"}
                                << "slot" << QStringList{"team 12 slot: 36 → 200 (Team 12)"}
                                << QStringList{"team 11 slot: base 33, yours 1 (kept), theirs 2"};
}

void TestTeamChanges::mergeTakesWhatTheSourceChanged()
{
    QFETCH(QStringList, yours);
    QFETCH(QStringList, theirs);
    QFETCH(QString, only);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, conflicts);
    const QStringList kinds = only.split(',');
    const zelmor::tables::FieldChoice choice{kinds.contains("name"), kinds.contains("short"),
                                             kinds.contains("slot")};
    const QByteArray base = teams().bytes();
    const QByteArray yourCopy = editedTeams(yours);
    const QByteArray theirCopy = editedTeams(theirs);
    const zelmor::tables::Merge merge = zelmor::tables::mergeFromBase(base, theirCopy, yourCopy);

    // The rows change exactly the fields taken, in the game file as it is.
    const QList<TeamChange> rows = zelmor::tables::onlyFields(merge.rows, choice);
    TableProblems problems;
    zelmor::tables::checkValues(yourCopy, rows, &problems);
    QVERIFY(problems.isEmpty());
    QList<FieldChange> found;
    QString error;
    QVERIFY2(zelmor::tables::compareChanges(yourCopy, rows, &found, &error), qPrintable(error));
    QCOMPARE(described(found), changes);
    // A team has a row only for a field taken.
    for (const TeamChange &row : merge.rows)
        QVERIFY(row.name || row.shortName || row.slot);

    const QList<zelmor::tables::FieldConflict> kept =
        zelmor::tables::onlyFields(merge.conflicts, choice);
    QStringList said;
    for (const zelmor::tables::FieldConflict &conflict : kept) {
        said << zelmor::tables::describeConflict(conflict);
        QCOMPARE(conflict.teamName, zelmor::layout::readName(yourCopy, conflict.team));
        // Taken by the user, a conflict gives its field the source's value, and no other field.
        QList<FieldChange> taken;
        QVERIFY2(zelmor::tables::compareChanges(yourCopy, {conflict.take}, &taken, &error),
                 qPrintable(error));
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken.first().field, conflict.field);
        QCOMPARE(taken.first().before, conflict.yours);
        QCOMPARE(taken.first().after, conflict.theirs);
    }
    QCOMPARE(said, conflicts);
}

QTEST_GUILESS_MAIN(TestTeamChanges)
#include "tst_team_changes.moc"
