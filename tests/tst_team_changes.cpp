// What a table of changes does to a working copy: the fields it alters, as the game will read
// them, and the bytes written for them, all of them or none.

#include "team_changes.h"
#include "test_files.h"
#include "working_copy_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using zelmor::tables::FieldChange;
using zelmor::tables::TableProblem;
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
    QList<TableProblem> problems;
    if (!zelmor::tables::readChanges(csv, &changes, &problems))
        qFatal("bad table in a test: %s", qPrintable(problems.value(0).message));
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
                       "team 324 short: \"324\" → \"XYZ\" (Team 324)",
                       "team 324 slot: 204 → 0 (Team 324)",
                       "team 0 name: \"Team 0\" → \"First\" (Team 0)",
                       "team 0 short: \"000\" → \"ABC\" (Team 0)",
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
                       "team 40 short: \"rrr\" → \"QRS\" (" + QString(156, 'r') + ")"}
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

QTEST_GUILESS_MAIN(TestTeamChanges)
#include "tst_team_changes.moc"
