// Tables of teams: what a row of a table of changes becomes, which line and column each problem
// is reported at, and the list forms read back. What the rows do to a working copy is
// tst_team_changes'; what zelmor-teams does with them is tested by running it (tst_batch_program).

#include "platform.h"
#include "platform/user_file.h"
#include "tables/team_changes.h"
#include "tables/team_lists.h"
#include "tables/team_source.h"
#include "tables/team_tables.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "working_copy_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using zelmor::tables::readChanges;
using zelmor::tables::TableProblem;
using zelmor::tables::TableProblems;
using zelmor::tables::TeamChange;
using zelmor::test::WorkingCopyBuilder;

Q_DECLARE_METATYPE(zelmor::tables::TableProblem)

namespace {

// "LINE team N name="..." short="..." slot=S", with only the values the row gives.
QString render(const TeamChange &change)
{
    QString text = QStringLiteral("%1 team %2").arg(change.line).arg(change.team);
    if (change.name)
        text += QStringLiteral(" name=\"%1\"").arg(*change.name);
    if (change.shortName)
        text += QStringLiteral(" short=\"%1\"").arg(*change.shortName);
    if (change.slot)
        text += QStringLiteral(" slot=%1").arg(*change.slot);
    return text;
}

QByteArray repeated(char c, int count)
{
    return QByteArray(count, c);
}

} // namespace

class TestTeamTables : public QObject
{
    Q_OBJECT

private slots:
    void readsRows_data();
    void readsRows();
    void reportsEveryProblemWhereItIs_data();
    void reportsEveryProblemWhereItIs();
    void tableWithProblemsStillGivesItsTeamsRows_data();
    void tableWithProblemsStillGivesItsTeamsRows();
    void spreadsheetFormsReadAlike_data();
    void spreadsheetFormsReadAlike();
    void otherTextIsRefusedWithItsCause_data();
    void otherTextIsRefusedWithItsCause();
    void problemNamesLineAndTeam_data();
    void problemNamesLineAndTeam();
    void manyProblemsAreCountedAndTheFirstListed();
    void tableIsReadOnlyFromARegularFile_data();
    void tableIsReadOnlyFromARegularFile();
    void readingStopsPastTheLimitWhateverTheSizeSays();
    void listedCsvReadsBackAsItsTeams();
    void sourceIsToldByItsContent_data();
    void sourceIsToldByItsContent();
    void sameFileWhateverItsName_data();
    void sameFileWhateverItsName();
};

void TestTeamTables::readsRows_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("columns in any order, empty cells keep")
        << QByteArray("slot,short,index,name\n9,,0,\n,AB,5,Five\n")
        << QStringList{"2 team 0 slot=9", "3 team 5 name=\"Five\" short=\"AB\""};
    QTest::newRow("index alone") << QByteArray("index\n7\n") << QStringList{"2 team 7"};
    QTest::newRow("quoted commas, quotes and line breaks")
        << QByteArray("index,name\n1,\"A, B\"\n2,\"say \"\"hi\"\"\"\n3,\"two\nlines\"\n4,x")
        << QStringList{"2 team 1 name=\"A, B\"", "3 team 2 name=\"say \"hi\"\"",
                       "4 team 3 name=\"two\nlines\"", "6 team 4 name=\"x\""};
    QTest::newRow("CR LF, byte order mark, blank lines and rows, no final line break")
        << QByteArray("\xEF\xBB\xBFindex,name\r\n\r\n5,Five\r\n,\r\n6,Six")
        << QStringList{"3 team 5 name=\"Five\"", "5 team 6 name=\"Six\""};
    QTest::newRow("lone CR ends a line")
        << QByteArray("index,slot\r1,2\r3,4") << QStringList{"2 team 1 slot=2", "3 team 3 slot=4"};
    QTest::newRow("text keeps its spaces, numbers may have some")
        << QByteArray("index,name,slot\n 8 , Padded ,  7\n")
        << QStringList{"2 team 8 name=\" Padded \" slot=7"};
    QTest::newRow("quoted empty cell keeps too")
        << QByteArray("index,name\n3,\"\"\n") << QStringList{"2 team 3"};
    QTest::newRow("Windows-1252 letters and the limits")
        << QByteArray("index,name,short,slot\n0,Zürich €,ÆØÅ,0\n324,") + repeated('x', 64) +
               ",,255\n"
        << QStringList{"2 team 0 name=\"Zürich €\" short=\"ÆØÅ\" slot=0",
                       "3 team 324 name=\"" + QString(64, u'x') + "\" slot=255"};
    // Bytes that are no UTF-8 sequence (a lone lead byte, an overlong form) are Windows-1252.
    QTest::newRow("Windows-1252") << QByteArray("index,name,short\n1,Z\xFCrich \xC0\xAF,\x80\n")
                                  << QStringList{"2 team 1 name=\"Zürich À¯\" short=\"€\""};
    QTest::newRow("leading zeros")
        << QByteArray("index,slot\n007,010\n") << QStringList{"2 team 7 slot=10"};
    QTest::newRow("header only") << QByteArray("index,name,short,slot\r\n") << QStringList();
}

void TestTeamTables::readsRows()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, rows);
    QList<TeamChange> changes;
    TableProblems problems;
    const bool ok = readChanges(csv, &changes, &problems);
    QStringList found;
    for (const TableProblem &problem : problems.kept())
        found << zelmor::tables::describeProblem(problem);
    QVERIFY2(ok, qPrintable(found.join('\n')));
    QStringList read;
    for (const TeamChange &change : changes)
        read << render(change);
    QCOMPARE(read, rows);
}

void TestTeamTables::reportsEveryProblemWhereItIs_data()
{
    // Each problem as "LINE:COLUMN", the column empty when the problem is the row's or the file's.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("empty table") << QByteArray() << QStringList{"1:"};
    QTest::newRow("misspelt column, rows still checked")
        << QByteArray("index,shrot,slot\n1,AB,300\n") << QStringList{"1:", "2:slot"};
    QTest::newRow("column twice") << QByteArray("index,name,name\n") << QStringList{"1:"};
    QTest::newRow("no index column") << QByteArray("name,short\nA,B\n") << QStringList{"1:"};
    // A name or short name is checked against the game file (tst_team_changes): here only the
    // slot is wrong.
    QTest::newRow("every problem of a row")
        << QByteArray("index,name,short,slot\nx,") + repeated('n', 65) + ",ABCD,256\n"
        << QStringList{"2:index", "2:slot"};
    QTest::newRow("index missing, not a number, out of range")
        << QByteArray("index,name\n,A\nx,B\n325,C\n-1,D\n1.0,E\n99999999999,F\n")
        << QStringList{"2:index", "3:index", "4:index", "5:index", "6:index", "7:index"};
    QTest::newRow("slot not a whole number 0 to 255")
        << QByteArray("index,slot\n1,-1\n2,1.5\n3,0x10\n4,255\n5,256\n")
        << QStringList{"2:slot", "3:slot", "4:slot", "6:slot"};
    QTest::newRow("team twice, after a quoted line break and a blank line")
        << QByteArray("index,name\n1,\"a\nb\"\n\n1,c\n") << QStringList{"5:index"};
    QTest::newRow("CR LF inside a cell is one line")
        << QByteArray("index,name\r\n1,\"a\r\nb\"\r\n400,c\r\n") << QStringList{"4:index"};
    QTest::newRow("other number of cells")
        << QByteArray("index,name\n1,Smith, John\n2\n") << QStringList{"2:", "3:"};
    QTest::newRow("quote inside an unquoted cell ends the reading")
        << QByteArray("index,name\n1,ok\n2,ab\"c\n400,x\n") << QStringList{"3:"};
    QTest::newRow("text after a closing quote")
        << QByteArray("index,name\n1,\"ab\"c\n") << QStringList{"2:"};
    QTest::newRow("quote never closed")
        << QByteArray("index,name\n1,ok\n2,\"abc\n\n") << QStringList{"3:"};
}

void TestTeamTables::reportsEveryProblemWhereItIs()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, problems);
    QList<TeamChange> changes;
    TableProblems found;
    QVERIFY(!readChanges(csv, &changes, &found));
    QStringList places;
    QStringList messages;
    for (const TableProblem &problem : found.kept()) {
        places << QStringLiteral("%1:%2").arg(QString::number(problem.line), problem.column);
        messages << problem.message;
        QVERIFY(!problem.message.isEmpty());
    }
    QVERIFY2(places == problems, qPrintable(messages.join('\n')));
}

void TestTeamTables::tableWithProblemsStillGivesItsTeamsRows_data()
{
    // The table; the rows it gives (as readsRows renders them) after the first, which holds the
    // problems; no rows at all when none names a team.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("a bad slot: the row's other values stay")
        << QByteArray("index,name,short,slot\n1,Łódź,LOKO,300\n2,Two,,\n")
        << QStringList{"2 team 1 name=\"Łódź\" short=\"LOKO\"", "3 team 2 name=\"Two\""};
    QTest::newRow("rows of no team, or a team twice, are left out")
        << QByteArray("index,name\nx,No team\n,Blank index\n4,Four\n4,Again\n,\n")
        << QStringList{"4 team 4 name=\"Four\""};
    QTest::newRow("a row with too few cells is left out")
        << QByteArray("index,name,slot\n1,One\n2,Two,2\n")
        << QStringList{"3 team 2 name=\"Two\" slot=2"};
    QTest::newRow("rows before broken quotes") << QByteArray("index,name\n1,One\n2,a\"b\n3,Three\n")
                                               << QStringList{"2 team 1 name=\"One\""};
    QTest::newRow("no row of a team") << QByteArray("index,slot\nx,1\n400,2\n") << QStringList();
    QTest::newRow("a header without an index") << QByteArray("name\nOne\n") << QStringList();
    QTest::newRow("no text") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR") << QStringList();
}

void TestTeamTables::tableWithProblemsStillGivesItsTeamsRows()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, rows);
    QList<TeamChange> changes;
    TableProblems problems;
    QVERIFY(!readChanges(csv, &changes, &problems));
    QVERIFY(!problems.isEmpty());
    if (rows.isEmpty()) {
        QVERIFY(changes.isEmpty());
        return;
    }
    QVERIFY(!changes.isEmpty());
    // First the row of no team that holds every problem, so that no write can take the list.
    const TeamChange &first = changes.first();
    QCOMPARE(first.team, -1);
    QCOMPARE(first.line, problems.kept().first().line);
    QCOMPARE(first.tableProblems.count(), problems.count());
    QStringList read;
    for (const TeamChange &change : changes.mid(1)) {
        QVERIFY(change.tableProblems.isEmpty());
        read << render(change);
    }
    QCOMPARE(read, rows);
}

void TestTeamTables::spreadsheetFormsReadAlike_data()
{
    // One table as a spreadsheet saves it in its forms; each must read as the plain UTF-8 one.
    QTest::addColumn<QByteArray>("csv");

    QTest::newRow("UTF-8, commas")
        << QByteArray("index,name,short,slot\n12,\"Kraków, KS\",KRK,7\n13,Zürich €,ZÜR,\n"
                      "14,\"Say \"\"hi\"\"; ok\",,0\n");
    // Excel's "CSV UTF-8" where "," is the decimal point.
    QTest::newRow("UTF-8 with a byte order mark, semicolons")
        << QByteArray("\xEF\xBB\xBFindex;name;short;slot\r\n12;Kraków, KS;KRK;7\r\n"
                      "13;Zürich €;ZÜR;\r\n14;\"Say \"\"hi\"\"; ok\";;0\r\n");
    QTest::newRow("UTF-8 with a byte order mark, commas")
        << QByteArray("\xEF\xBB\xBFindex,name,short,slot\r\n12,\"Kraków, KS\",KRK,7\r\n"
                      "13,Zürich €,ZÜR,\r\n14,\"Say \"\"hi\"\"; ok\",,0\r\n");
    // Excel's "CSV (Comma delimited)" in western Windows.
    QTest::newRow("Windows-1252, commas")
        << QByteArray("index,name,short,slot\r\n12,\"Krak\xF3w, KS\",KRK,7\r\n"
                      "13,Z\xFCrich \x80,Z\xDCR,\r\n14,\"Say \"\"hi\"\"; ok\",,0\r\n");
    QTest::newRow("Windows-1252, semicolons")
        << QByteArray("index;name;short;slot\r\n12;Krak\xF3w, KS;KRK;7\r\n"
                      "13;Z\xFCrich \x80;Z\xDCR;\r\n14;\"Say \"\"hi\"\"; ok\";;0\r\n");
}

void TestTeamTables::spreadsheetFormsReadAlike()
{
    QFETCH(QByteArray, csv);
    QList<TeamChange> changes;
    TableProblems problems;
    QVERIFY2(readChanges(csv, &changes, &problems),
             qPrintable(problems.isEmpty() ? QString() : problems.kept().first().message));
    QStringList read;
    for (const TeamChange &change : changes)
        read << render(change);
    QCOMPARE(read, QStringList({"2 team 12 name=\"Kraków, KS\" short=\"KRK\" slot=7",
                                "3 team 13 name=\"Zürich €\" short=\"ZÜR\"",
                                "4 team 14 name=\"Say \"hi\"; ok\" slot=0"}));
}

void TestTeamTables::otherTextIsRefusedWithItsCause_data()
{
    // The table; the line of the problem; what its message must say.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("cause");

    QTest::newRow("UTF-16 with a byte order mark")
        << QByteArray("\xFF\xFEi\0n\0d\0e\0x\0\r\0\n\0", 16) << 1 << "UTF-16";
    QTest::newRow("UTF-16 without one")
        << QByteArray("i\0n\0d\0e\0x\0\n\0", 12) << 1 << "zero byte";
    QTest::newRow("a zero byte in a cell")
        << QByteArray("index,name\n1,ok\n2,\"a\0b\"\n", 23) << 3 << "zero byte";
    QTest::newRow("a workbook") << QByteArray("PK\x03\x04\x14\0\x06\0", 8) << 1 << ".xlsx";
    // Each zero byte told by what the file is: no PNG is "UTF-16 text or a workbook".
    QTest::newRow("UTF-16 without a byte order mark, said so")
        << QByteArray("\0i\0n\0d\0e\0x\0\n\0"
                      "1",
                      14)
        << 1 << "zero byte, which no text table has: the file is UTF-16 text, not a CSV table";
    QTest::newRow("an old workbook")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10) << 1
        << "the file is a workbook (.xlsx, .ods, .xls), not a CSV table; save the table again";
    QTest::newRow("a PNG image") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << 3
                                 << "the file is a PNG image, neither a table of teams nor a game "
                                    "file";
    QTest::newRow("bytes of no known kind")
        << QByteArray("\x01\x02\x03\0\x04\x05\x06\x07\x08\x09", 10) << 1
        << "the file is neither a table of teams (CSV text) nor a game file";
    QTest::newRow("byte order mark, then a byte that is not UTF-8")
        << QByteArray("\xEF\xBB\xBFindex,name\n1,Ok\n2,Krak\xF3w\n") << 3 << "byte order mark";
    // Read as Windows-1252, "Kraków" would become "KrakÃ³w" without a word.
    QTest::newRow("UTF-8 letters, then a byte that is not UTF-8")
        << QByteArray("index,name\n1,Kraków\n2,Z\xFCrich\n") << 3
        << "line 2 holds the UTF-8 letter \"ó\": the table mixes two encodings";
    QTest::newRow("a byte that is not UTF-8, then UTF-8 letters")
        << QByteArray("index,name\n1,Z\xFCrich\n\n2,Kraków\n") << 2 << "line 4 holds";
    QTest::newRow("both separators in the header")
        << QByteArray("index;name,short\n1;A,B\n") << 1 << "both commas (,) and semicolons (;)";
    QTest::newRow("tabs") << QByteArray("index\tname\n1\tA\n") << 1
                          << "separated by commas (,) or semicolons (;)";
    QTest::newRow("a separator in an unquoted cell")
        << QByteArray("index;name\n1;A;B\n") << 2 << "a semicolon (;) in it must be in quotes";
    // The message quotes the start of the cell and gives its length, never the megabyte.
    QTest::newRow("a megabyte in the index")
        << QByteArray("index\n") + QByteArray(1024 * 1024, 'A') + "\n"
        << 2 << "\"" + QString(40, 'A') + "…\" (1048576 characters) is not a team";
    QTest::newRow("text after a closing quote, semicolons")
        << QByteArray("index;name\n1;\"ab\"c\n") << 2
        << "followed by a semicolon (;) or the end of the line";
}

void TestTeamTables::otherTextIsRefusedWithItsCause()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(QString, cause);
    QList<TeamChange> changes;
    TableProblems problems;
    QVERIFY(!readChanges(csv, &changes, &problems));
    QVERIFY(!problems.isEmpty());
    const TableProblem first = problems.kept().first();
    QCOMPARE(first.line, line);
    QVERIFY2(first.message.contains(cause), qPrintable(first.message));
}

void TestTeamTables::problemNamesLineAndTeam_data()
{
    // The summary names the table; each problem's line says where in it, and which team.
    QTest::addColumn<TableProblem>("problem");
    QTest::addColumn<QString>("described");

    const QString tooLong("the short name \"LIVE\" is too long: at most 3 characters fit");
    QTest::newRow("line, team and its name") << TableProblem{51, "short", tooLong, 49, "Liverpool"}
                                             << "line 51 (team 49, Liverpool): " + tooLong;
    QTest::newRow("team without a name (the game file not read yet)")
        << TableProblem{4, "slot", "it is wrong", 8, QString()} << "line 4 (team 8): it is wrong";
    QTest::newRow("a team whose name is empty")
        << TableProblem{4, "name", "it is wrong", 8, ""} << "line 4 (team 8): it is wrong";
    QTest::newRow("no team (the header, a row without one)")
        << TableProblem{1, QString(), "it is wrong", -1, QString()} << "line 1: it is wrong";
    QTest::newRow("a name that holds an escape")
        << TableProblem{2, "name", "it is wrong", 0, "Bad\x1B]0;x\x07"}
        << "line 2 (team 0, Bad\\x1B]0;x\\x07): it is wrong";
}

void TestTeamTables::problemNamesLineAndTeam()
{
    QFETCH(TableProblem, problem);
    QFETCH(QString, described);
    QCOMPARE(zelmor::tables::describeProblem(problem), described);
}

// A million bad rows are told by the first of them and the count of the others, so that neither
// a terminal nor a message box receives a million lines.
void TestTeamTables::manyProblemsAreCountedAndTheFirstListed()
{
    QByteArray csv("index,slot\n");
    for (int row = 0; row < 1000; ++row)
        csv += "1,x\n";
    QList<TeamChange> changes;
    TableProblems problems;
    QVERIFY(!readChanges(csv, &changes, &problems));
    // Row 2 has one problem (its slot), each later row two (its team again, its slot).
    QCOMPARE(problems.count(), 1999);
    QCOMPARE(problems.kept().size(), zelmor::tables::kListedProblems);
    const QStringList lines = zelmor::tables::refusalLines("t.csv", problems, "g.bin");
    QCOMPARE(lines.size(), zelmor::tables::kListedProblems + 2);
    QCOMPARE(lines.first(),
             QStringLiteral("t.csv has 1999 problems; nothing was written to g.bin."));
    QCOMPARE(lines.at(1), QStringLiteral("line 2 (team 1): \"x\" is not a slot: a slot is a whole "
                                         "number from 0 to 255"));
    QCOMPARE(lines.last(), QStringLiteral("... and 1979 more problems"));

    // One problem is not "problems", and every problem listed leaves nothing more to count.
    problems.clear();
    problems.add(3, QString(), "it is wrong");
    QCOMPARE(
        zelmor::tables::refusalLines("t.csv", problems, "g.bin"),
        QStringList({"t.csv has 1 problem; nothing was written to g.bin.", "line 3: it is wrong"}));
}

void TestTeamTables::tableIsReadOnlyFromARegularFile_data()
{
    // What the table's path names; what the refusal says after the path (empty: it is read).
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("a table") << "file" << QString();
    QTest::newRow("missing") << "missing"
                             << " cannot be read: ";
    QTest::newRow("a folder") << "folder"
                              << " is a folder, not a file: name a table of teams";
    // Opened for reading, a FIFO waits for a writer that never comes.
    QTest::newRow("a named pipe") << "fifo"
                                  << " is a named pipe (FIFO), not a file";
    // Read whole, /dev/zero never ends: the program ran out of memory and aborted.
    QTest::newRow("a link to /dev/zero") << "/dev/zero"
                                         << " is a device, not a file";
    QTest::newRow("a file over the limit") << "16 MB and a byte"
                                           << " holds more than 16 MB, far more than";
}

void TestTeamTables::tableIsReadOnlyFromARegularFile()
{
    QFETCH(QString, entry);
    QFETCH(QString, refusal);
    if (const char *why = zelmor::test::cannotMakeNonFile(entry))
        QSKIP(why);
    const auto dir = zelmor::test::makeScratchDir("tables XXXXXX");
    const QString path = dir->filePath("teams.csv");
    const QByteArray table("index,slot\n1,2\n");
    if (entry == "file") {
        QVERIFY(zelmor::test::writeFile(path, table));
    } else if (entry == "16 MB and a byte") {
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(zelmor::tables::kMaxTableSize + 1));
    } else if (entry != "missing") {
        QVERIFY(zelmor::test::makeNonFile(entry, path));
    }

    // As both programs read a source.
    zelmor::team_source::Source source;
    QString error;
    const bool read = zelmor::team_source::readSource(path, &source, &error);
    if (refusal.isEmpty()) {
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(source.kind, zelmor::team_source::Kind::Table);
        QCOMPARE(source.bytes, table);
        return;
    }
    QVERIFY(!read);
    QVERIFY2(error.contains(QDir::toNativeSeparators(path) + refusal), qPrintable(error));
}

// A file whose size says less than it holds (as the kernel's files do) is still read no further
// than one byte past the limit, and refused.
void TestTeamTables::readingStopsPastTheLimitWhateverTheSizeSays()
{
    ZELMOR_SKIP_ON_WINDOWS(zelmor::test::kNoKernelFiles);
    const QString kernelFile = "/proc/self/status";
    QCOMPARE(QFileInfo(kernelFile).size(), 0);
    using Outcome = zelmor::user_file::FileRead::Outcome;
    const zelmor::user_file::FileRead small = zelmor::user_file::readRegularFile(kernelFile, 10);
    QCOMPARE(int(small.outcome), int(Outcome::TooLarge));
    QCOMPARE(small.size, 11);
    QVERIFY(small.bytes.isEmpty());
    const zelmor::user_file::FileRead whole =
        zelmor::user_file::readRegularFile(kernelFile, 1 << 20);
    QCOMPARE(int(whole.outcome), int(Outcome::Read));
    QVERIFY2(whole.bytes.startsWith("Name:"), whole.bytes.constData());
}

// The CSV list of awkward teams, read as a table of changes, gives every team its own values back
// and so changes nothing, even where the file holds what a new value may not: what the window
// exports and zelmor-teams lists can be applied again.
void TestTeamTables::listedCsvReadsBackAsItsTeams()
{
    WorkingCopyBuilder builder;
    builder.name(1, "Quote\"s, comma")
        .name(2, "\xC6r\xF8 \x80")
        .name(3, " padded ")
        .name(4, "two\r\nlines")
        .name(5, "\x81\x9D undefined; bytes")
        .shortName(6, QByteArray("AB\0", 3))
        .shortName(7, QByteArray("\0YZ", 3))
        .name(8, "")
        .name(9, QByteArray(64, 'L'))
        .name(12, QByteArray(66, 'M'))
        .name(13, "\x1B]0;title\x07")
        .slot(10, 0)
        .slot(11, 255);
    const QList<zelmor::layout::Team> teams = zelmor::layout::readTeams(builder.bytes());
    QList<TeamChange> changes;
    TableProblems problems;
    QVERIFY(readChanges(zelmor::tables::formatCsv(teams), &changes, &problems));
    QCOMPARE(changes.size(), teams.size());
    for (int team = 0; team < teams.size(); ++team) {
        const TeamChange &change = changes.at(team);
        QCOMPARE(change.team, team);
        // An empty cell reads as "keep": the empty name and short name come back that way.
        QCOMPARE(change.name.value_or(QString()), teams.at(team).name);
        QCOMPARE(change.shortName.value_or(QString()), teams.at(team).shortName);
        QCOMPARE(change.slot, std::optional<quint8>(teams.at(team).slot));
    }
    // Names longer than a new one may be, and control characters, are the file's own: no change.
    zelmor::tables::checkValues(builder.bytes(), changes, &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.kept().value(0).message));
    QList<zelmor::tables::FieldChange> altered;
    QString error;
    QVERIFY2(zelmor::tables::compareChanges(builder.bytes(), changes, &altered, &error),
             qPrintable(error));
    QCOMPARE(altered.size(), 0);
}

void TestTeamTables::sourceIsToldByItsContent_data()
{
    // The source's file name; what is there: "game file" (packed teams), "big-endian game file",
    // "table", "other bytes", "empty", "game file over the table limit" (a packed header and more
    // than 16 MB), "over the table limit" (zeros), "over the game file limit" (a packed header,
    // then zeros), or an
    // entry of test::makeNonFile, or "missing"; what it is taken for ("table", "game file") or
    // what the refusal says after the path.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("takenFor");

    QTest::newRow("a game file") << "teams.bin"
                                 << "game file"
                                 << "game file";
    QTest::newRow("a big-endian game file") << "teams.bin"
                                            << "big-endian game file"
                                            << "game file";
    QTest::newRow("a game file named .csv") << "teams.csv"
                                            << "game file"
                                            << "game file";
    QTest::newRow("a game file with no suffix") << "teams"
                                                << "game file"
                                                << "game file";
    // Read whole, not bound by a table's limit.
    QTest::newRow("a game file over a table's limit") << "teams.bin"
                                                      << "game file over the table limit"
                                                      << "game file";
    QTest::newRow("a table") << "teams.csv"
                             << "table"
                             << "table";
    QTest::newRow("a table named .txt") << "teams.txt"
                                        << "table"
                                        << "table";
    QTest::newRow("a table named .bin")
        << "teams.bin"
        << "table"
        << " is not a game file: it does not start like a packed game file. Name a packed game "
           "file, such as a copy of the game's unnamed_1165.bin, or a table of teams (.csv).";
    QTest::newRow("a .bin in capitals of other bytes")
        << "TEAMS.BIN"
        << "other bytes"
        << " is not a game file: it does not start like";
    QTest::newRow("an empty .bin")
        << "teams.bin"
        << "empty"
        << " is not a game file: it is 0 bytes long, too short for a packed game file.";
    QTest::newRow("a PNG image") << "teams.csv"
                                 << "PNG image"
                                 << " is neither a table of teams nor a game file: it is a PNG "
                                    "image. Name a packed game file, such as a copy of the game's "
                                    "unnamed_1165.bin, or a table of teams (.csv).";
    QTest::newRow("a PDF named .bin") << "teams.bin"
                                      << "PDF document"
                                      << " is neither a table of teams nor a game file: it is a "
                                         "PDF document.";
    QTest::newRow("a PNG image over a table's limit")
        << "photo.png"
        << "PNG image over the table limit"
        << " is neither a table of teams nor a game file: it is a PNG image.";
    QTest::newRow("a file over a table's limit") << "teams.csv"
                                                 << "over the table limit"
                                                 << " holds more than 16 MB, far more than";
    QTest::newRow("a .bin over a table's limit, of other bytes")
        << "teams.bin"
        << "over the table limit"
        << " is not a game file: it does not start like a packed game file.";
    QTest::newRow("a game file over a game file's limit")
        << "teams.bin"
        << "over the game file limit"
        << " holds more than 1025 MB: it is neither a table of teams nor a game file.";
    QTest::newRow("missing") << "teams.bin"
                             << "missing"
                             << " cannot be read: ";
    QTest::newRow("a folder") << "teams.bin"
                              << "folder"
                              << " is a folder, not a file: name a table of teams (.csv) or a "
                                 "game file (.bin).";
    QTest::newRow("a named pipe") << "teams.csv"
                                  << "fifo"
                                  << " is a named pipe (FIFO), not a file";
    QTest::newRow("a link to /dev/zero") << "teams.bin"
                                         << "/dev/zero"
                                         << " is a device, not a file";
}

void TestTeamTables::sourceIsToldByItsContent()
{
    using zelmor::team_source::Kind;
    QFETCH(QString, fileName);
    QFETCH(QString, entry);
    QFETCH(QString, takenFor);
    if (const char *why = zelmor::test::cannotMakeNonFile(entry))
        QSKIP(why);
    const auto dir = zelmor::test::makeScratchDir("sources XXXXXX");
    const QString path = dir->filePath(fileName);
    const QByteArray teams = WorkingCopyBuilder().bytes();
    QByteArray bytes;
    if (entry == "game file")
        bytes = wesys_fixture::fastContainer(teams);
    else if (entry == "big-endian game file")
        bytes = wesys_fixture::container(teams, wesys_fixture::Order::Big);
    else if (entry == "game file over the table limit")
        bytes =
            wesys_fixture::fastContainer(teams) + QByteArray(zelmor::tables::kMaxTableSize, 'x');
    else if (entry == "table")
        bytes = "index,name\n1,Changed name\n";
    else if (entry == "other bytes")
        bytes = "index,slot\n1,2\n and more than a header's 16 bytes";
    const QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20);
    if (entry == "PNG image")
        bytes = png;
    else if (entry == "PDF document")
        bytes = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n";
    const qint64 zeros =
        entry == "over the table limit" || entry == "PNG image over the table limit"
            ? zelmor::tables::kMaxTableSize + 1
        : entry == "over the game file limit" ? zelmor::team_source::kMaxGameFileSize + 1
                                              : 0;
    if (zeros > 0) {
        // Sparse: only its size and its start are looked at. The larger starts like a game file.
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(zeros));
        if (entry == "over the game file limit")
            QVERIFY(big.write(wesys_fixture::fastContainer(teams).left(16)) == 16);
        if (entry == "PNG image over the table limit")
            QVERIFY(big.write(png) == png.size());
    } else if (entry == "folder" || entry == "fifo" || entry == "/dev/zero") {
        QVERIFY(zelmor::test::makeNonFile(entry, path));
    } else if (entry != "missing") {
        QVERIFY(zelmor::test::writeFile(path, bytes));
    }

    zelmor::team_source::Source source;
    QString error;
    const bool read = zelmor::team_source::readSource(path, &source, &error);
    if (takenFor == "table" || takenFor == "game file") {
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(source.kind, takenFor == "table" ? Kind::Table : Kind::GameFile);
        QCOMPARE(source.path, path);
        QCOMPARE(source.bytes, bytes);
        return;
    }
    QVERIFY(!read);
    QVERIFY2(error.contains(QDir::toNativeSeparators(path) + takenFor), qPrintable(error));
}

void TestTeamTables::sameFileWhateverItsName_data()
{
    // What the second path names: another name of the first file (test::otherNameOf), "a copy"
    // (the same bytes, another file), "another file", "missing", "both missing", "its folder".
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    for (const char *kind :
         {"same path", "other spelling", "symbolic link", "hard link", "capitals", "short name"})
        QTest::newRow(kind) << QString(kind) << true;
    QTest::newRow("a copy") << "a copy" << false;
    QTest::newRow("another file") << "another file" << false;
    QTest::newRow("missing") << "missing" << false;
    // Two missing files are not one file.
    QTest::newRow("both missing") << "both missing" << false;
    QTest::newRow("its folder") << "its folder" << false;
}

void TestTeamTables::sameFileWhateverItsName()
{
    QFETCH(QString, second);
    QFETCH(bool, same);
    const auto dir = zelmor::test::makeScratchDir("same file XXXXXX");
    QVERIFY(QDir().mkpath(dir->filePath("game folder")));
    QString first = dir->filePath("game folder/unnamed_1165.bin");
    QVERIFY(zelmor::test::writeFile(first, "the game file's bytes"));
    QString other;
    if (second == "a copy") {
        other = dir->filePath("copy.bin");
        QVERIFY(QFile::copy(first, other));
    } else if (second == "another file") {
        other = dir->filePath("game folder/other.bin");
        QVERIFY(zelmor::test::writeFile(other, "other bytes"));
    } else if (second == "missing" || second == "both missing") {
        other = dir->filePath("game folder/missing.bin");
        if (second == "both missing")
            first = dir->filePath("game folder/also missing.bin");
    } else if (second == "its folder") {
        other = dir->filePath("game folder");
    } else {
        QString why;
        other = zelmor::test::otherNameOf(second, first, &why);
        if (other.isEmpty())
            QSKIP(qPrintable(why));
    }
    QCOMPARE(zelmor::user_file::isSameFile(first, other), same);
    QCOMPARE(zelmor::user_file::isSameFile(other, first), same);
}

QTEST_GUILESS_MAIN(TestTeamTables)
#include "tst_team_tables.moc"
