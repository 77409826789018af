// A table merged from a base: a cell is a change only where it differs from the base's value,
// a field the game file changed too is a conflict, a table's problems go on to be reported; and
// the table of what changed since a base, which gives the game file's teams when applied to it.

#include "tables/table_merge.h"
#include "tables/team_lists.h"
#include "team_data_layout.h"
#include "working_copy_fixture.h"

#include <QTest>

using zelmor::tables::FieldConflict;
using zelmor::tables::TableProblems;
using zelmor::tables::TeamChange;
using zelmor::test::WorkingCopyBuilder;

namespace {

QList<TeamChange> tableOf(const QByteArray &csv)
{
    QList<TeamChange> changes;
    TableProblems problems;
    zelmor::tables::readChanges(csv, &changes, &problems);
    return changes;
}

// Each row as "line team name|short|slot", an absent value as "-".
QStringList rowsOf(const QList<TeamChange> &rows)
{
    QStringList lines;
    for (const TeamChange &row : rows) {
        lines << QStringLiteral("%1 %2 %3|%4|%5")
                     .arg(QString::number(row.line), QString::number(row.team),
                          row.name.value_or("-"), row.shortName.value_or("-"),
                          row.slot ? QString::number(*row.slot) : QStringLiteral("-"));
    }
    return lines;
}

QStringList conflictsOf(const QList<FieldConflict> &conflicts)
{
    QStringList lines;
    for (const FieldConflict &conflict : conflicts)
        lines << zelmor::tables::describeConflict(conflict) + " take " +
                     rowsOf({conflict.take}).constFirst();
    return lines;
}

} // namespace

class TestTableMerge : public QObject
{
    Q_OBJECT

private slots:
    void cellsAreMergedFromTheBase_data();
    void cellsAreMergedFromTheBase();
    void problemsOfTheTableGoOn();
    void conflictsTakenJoinTheirTeamsRow();
    void changesSinceGiveTheGameFilesTeams();
};

void TestTableMerge::cellsAreMergedFromTheBase_data()
{
    // The game file's edits from the base (the builder's teams); the table; the rows taken; the
    // conflicts.
    QTest::addColumn<QStringList>("yours");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("conflicts");
    const QStringList mine{"10 name Mine", "11 short MIN", "12 slot 7"};
    QTest::newRow("the base's values change nothing, yours stay")
        << mine << QByteArray("index,name,short,slot\n10,Team 10,010,30\n11,Team 11,011,33\n")
        << QStringList() << QStringList();
    QTest::newRow("theirs taken where yours is the base's")
        << mine << QByteArray("index,name,short,slot\n10,Team 10,T10,99\n13,New,,\n")
        << QStringList{"2 10 -|T10|99", "3 13 New|-|-"} << QStringList();
    QTest::newRow("the same value as yours is no change")
        << mine << QByteArray("index,name,short,slot\n10,Mine,MIN,7\n11,,MIN,\n12,,,7\n")
        << QStringList{"2 10 -|MIN|7"} << QStringList();
    QTest::newRow("both changed, to other values: conflicts")
        << mine << QByteArray("index,name,short,slot\n10,Theirs,,\n11,,THR,\n12,,,8\n")
        << QStringList()
        << QStringList{"team 10 name: base \"Team 10\", yours \"Mine\" (kept), theirs \"Theirs\" "
                       "take 2 10 Theirs|-|-",
                       "team 11 short name: base \"011\", yours \"MIN\" (kept), theirs \"THR\" "
                       "take 3 11 -|THR|-",
                       "team 12 slot: base 36, yours 7 (kept), theirs 8 take 4 12 -|-|8"};
    QTest::newRow("a row's fields each on their own")
        << mine << QByteArray("index,name,short,slot\n10,Theirs,X,30\n")
        << QStringList{"2 10 -|X|-"}
        << QStringList{"team 10 name: base \"Team 10\", yours \"Mine\" (kept), theirs \"Theirs\" "
                       "take 2 10 Theirs|-|-"};
}

void TestTableMerge::cellsAreMergedFromTheBase()
{
    QFETCH(QStringList, yours);
    QFETCH(QByteArray, table);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, conflicts);
    const QByteArray base = WorkingCopyBuilder().bytes();
    const zelmor::tables::Merge merge = zelmor::tables::mergeTableFromBase(
        base, tableOf(table), WorkingCopyBuilder().edited(yours).bytes());
    QCOMPARE(rowsOf(merge.rows), rows);
    QCOMPARE(conflictsOf(merge.conflicts), conflicts);
}

void TestTableMerge::problemsOfTheTableGoOn()
{
    // The row of no team that holds a table's problems stays first: the table is still refused
    // with all of them, whatever the base says of its other cells.
    const QByteArray base = WorkingCopyBuilder().bytes();
    const QList<TeamChange> table = tableOf("index,name,slot\n10,Team 10,300\n11,New,\n");
    QCOMPARE(table.first().team, -1);
    const zelmor::tables::Merge merge = zelmor::tables::mergeTableFromBase(base, table, base);
    QCOMPARE(merge.rows.size(), 2);
    QCOMPARE(merge.rows.first().team, -1);
    QCOMPARE(merge.rows.first().tableProblems.kept().size(), 1);
    QCOMPARE(rowsOf(merge.rows.mid(1)), QStringList{"3 11 New|-|-"});
    TableProblems problems;
    zelmor::tables::checkValues(base, merge.rows, &problems);
    QCOMPARE(problems.kept().size(), 1);
}

void TestTableMerge::conflictsTakenJoinTheirTeamsRow()
{
    const QByteArray base = WorkingCopyBuilder().bytes();
    const QByteArray yours = WorkingCopyBuilder().edited({"10 name Mine", "11 slot 7"}).bytes();
    const zelmor::tables::Merge merge = zelmor::tables::mergeTableFromBase(
        base, tableOf("index,name,slot\n10,Theirs,99\n11,,8\n"), yours);
    QCOMPARE(rowsOf(zelmor::tables::withConflictsTaken(merge.rows, merge.conflicts)),
             QStringList({"2 10 Theirs|-|99", "3 11 -|-|8"}));
    QCOMPARE(zelmor::tables::describeTakenConflict(merge.conflicts.at(1)),
             QString("team 11 slot: base 33, yours 7, theirs 8 (taken)"));
}

void TestTableMerge::changesSinceGiveTheGameFilesTeams()
{
    const QByteArray base = WorkingCopyBuilder().bytes();
    const QByteArray current = WorkingCopyBuilder()
                                   .edited({"3 name  Spaced ", "5 short AB", "7 slot 0"})
                                   .name(9, "")
                                   .slot(9, 1)
                                   .bytes();
    const zelmor::tables::ChangesSince changes = zelmor::tables::changesSince(
        zelmor::layout::readTeams(base), zelmor::layout::readTeams(current));
    QCOMPARE(rowsOf(changes.rows),
             QStringList({"0 3  Spaced |-|-", "0 5 -|AB|-", "0 7 -|-|0", "0 9 -|-|1"}));
    QCOMPARE(changes.unsaid.size(), 1);
    QCOMPARE(zelmor::tables::describeChange(changes.unsaid.first()),
             QString("team 9 name: \"Team 9\" → \"\""));
    QCOMPARE(zelmor::tables::formatChangesCsv(changes.rows),
             QByteArray("\xEF\xBB\xBFindex,name,short,slot\r\n3,\" Spaced \",,\r\n5,,\"AB\",\r\n"
                        "7,,,0\r\n9,,,1\r\n"));
    // Applied to the base, the table gives the current teams, but the name no table can empty.
    QList<TeamChange> read = tableOf(zelmor::tables::formatChangesCsv(changes.rows));
    QByteArray applied = base;
    QList<zelmor::tables::FieldChange> written;
    QString error;
    QVERIFY2(zelmor::tables::compareChanges(applied, read, &written, &error), qPrintable(error));
    QCOMPARE(written.size(), 4);
    // Nothing changed since itself.
    QCOMPARE(zelmor::tables::changesSince(zelmor::layout::readTeams(current),
                                          zelmor::layout::readTeams(current))
                 .rows.size(),
             0);
}

QTEST_GUILESS_MAIN(TestTableMerge)
#include "tst_table_merge.moc"
