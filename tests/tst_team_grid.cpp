// The grid of every team without a window: the checks of a value as it is committed, paste and
// copy of a spreadsheet's text, the edits taken back and done again, and the rows that finding
// shows mapped to their teams.

#include "tables/spelling.h"
#include "tables/team_changes.h"
#include "tables/team_grid.h"
#include "team_data_layout.h"
#include "working_copy_fixture.h"

#include <QSignalSpy>
#include <QTest>

using zelmor::tables::GridEdit;
using zelmor::tables::TeamGrid;
using zelmor::tables::TeamGridFilter;
using zelmor::test::WorkingCopyBuilder;
namespace layout = zelmor::layout;
namespace tables = zelmor::tables;

namespace {

// Names with letters beyond ASCII that the game file holds, a control character it holds, and
// the builder's defaults elsewhere ("Team 7", "007", slot 21).
QByteArray gridTeams()
{
    // The hex escapes are single Windows-1252 bytes: E1 is á, E9 is é, F6 is ö. An escape runs on
    // over any hex digits behind it, so a letter from a to f straight after one would be
    // swallowed. Team 5's trailing 07 is what the row "a control character the game file holds" in
    // checks_data relies on.
    return WorkingCopyBuilder()
        .name(1, "M\xE1laga CF")
        .name(2, "Atl\xE9tico Madrid")
        .name(3, "Malm\xF6 FF")
        .name(4, "Real Sociedad")
        .shortName(4, "RSO")
        .name(5, "Bell\x07")
        .bytes();
}

// Every cell that differs from the working copy, as "team:column=text".
QStringList changedCells(const TeamGrid &grid)
{
    // The list runs by team and then by column, and expected lists are compared in that same
    // order.
    QStringList cells;
    for (int team = 0; team < grid.rowCount(); ++team) {
        for (int column = 0; column < TeamGrid::ColumnCount; ++column) {
            // A cell typed back to the game file's value no longer counts as changed, so it drops
            // out of the list. The three texts go into one arg call, which fills the places in a
            // single pass: a cell that itself holds %1 comes out as it stands.
            if (grid.isChanged(team, column))
                cells.append(QStringLiteral("%1:%2=%3")
                                 .arg(QString::number(team), QString::number(column),
                                      grid.text(team, column)));
        }
    }
    return cells;
}

// Both ends are included: teamRange(0, 324) gives the 325 teams, and a first above last gives an
// empty list.
QList<int> teamRange(int first, int last)
{
    QList<int> teams;
    for (int team = first; team <= last; ++team)
        teams.append(team);
    return teams;
}

} // namespace

// The slots share one grid, and Qt Test calls init before each test function and before each row
// of its data, so no test sees another's edits. A slot named with _data fills the table that the
// slot of the same name fetches row by row.
class TestTeamGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pasteShapes_data();
    void pasteShapes();
    void checks_data();
    void checks();
    void undoAndRedo_data();
    void undoAndRedo();
    void deletePutsBackTheGameFilesValue();
    void copyGoesToASpreadsheetAndBack();
    void copyQuotesAsASpreadsheetDoes_data();
    void copyQuotesAsASpreadsheetDoes();
    void rowsChangeWhatTheGridShows();
    void filter_data();
    void filter();
    void spelling_data();
    void spelling();
    void marksWhatDiffersFromTheUntouchedCopy();

private:
    // The bytes that the grid was last loaded from. rowsChangeWhatTheGridShows compares the grid's
    // rows with them, so a test that loads another game file replaces this value first.
    QByteArray m_unpacked;
    // An edit reaches the grid in two steps: setData, pasteEdit, revertEdit or suggestionEdit
    // makes it, then it is submitted. With no sink set it takes effect at once; with a sink it is
    // handed over, as undoAndRedo does.
    TeamGrid m_grid;
};

void TestTeamGrid::init()
{
    m_unpacked = gridTeams();
    // The sink that undoAndRedo sets refers to a list local to that test. It has to go before the
    // next edit, or the grid would call into a list that is gone.
    m_grid.setEditSink({});
    m_grid.load(m_unpacked);
}

void TestTeamGrid::pasteShapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("teams"); // the teams shown from the current row down
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("changed"); // empty when refused
    QTest::addColumn<QString>("refusal");

    // all.mid(n) is the list of teams from n down to 324, which is what a grid without a filter
    // offers from row n. all.mid(322), for instance, leaves three rows.
    const QList<int> all = teamRange(0, 324);
    QTest::newRow("one cell, LF") << "Ajax\n"
                                  << all.mid(7) << 1 << QStringList{"7:1=Ajax"} << QString();
    QTest::newRow("one cell, no line break")
        << "AJX" << all.mid(7) << 2 << QStringList{"7:2=AJX"} << QString();
    QTest::newRow("a column, CR LF")
        << "Alpha\r\nBeta\r\nGamma\r\n"
        << all.mid(322) << 1 << QStringList{"322:1=Alpha", "323:1=Beta", "324:1=Gamma"}
        << QString();
    QTest::newRow("a block, Excel's CR LF")
        << "Alpha\tALP\t12\r\nBeta\tBET\t200\r\n"
        << all.mid(10) << 1
        << QStringList{"10:1=Alpha", "10:2=ALP", "10:3=12", "11:1=Beta", "11:2=BET", "11:3=200"}
        << QString();
    // The lines are matched with the list of teams by position: the second line goes to team 30,
    // the second in the list, and not to team 4.
    QTest::newRow("over the rows shown, not the rows below")
        << "X\nY\nZ\n"
        << QList<int>{3, 30, 300} << 1 << QStringList{"3:1=X", "30:1=Y", "300:1=Z"} << QString();
    // In a block of one column an empty line counts as one empty cell, so team 21 loses its short
    // name. At the end of a block, or in a wider block, an empty line is treated otherwise, as
    // rows further down show.
    QTest::newRow("an empty line is an empty cell")
        << "A\n\nC\n"
        << all.mid(20) << 2 << QStringList{"20:2=A", "21:2=", "22:2=C"} << QString();
    // Column 0 is the team index. It may be part of a block as long as each number matches the
    // team it lands on, so a copy of whole rows can be pasted back; the index itself never appears
    // among the changes.
    QTest::newRow("the team indexes pasted back unchanged")
        << "7\tSeven\n8\tEight\n"
        << all.mid(7) << 0 << QStringList{"7:1=Seven", "8:1=Eight"} << QString();
    // The paste is taken, not refused, although it changes nothing: both the refusal and the list
    // of changes are empty here.
    QTest::newRow("values the grid holds already change nothing")
        << "Team 7\t007\n"
        << all.mid(7) << 1 << QStringList{} << QString();
    // all.mid(323) holds teams 323 and 324, so two rows are left for three lines. The two that
    // would fit are not written either.
    QTest::newRow("past the last row")
        << "A\nB\nC\n"
        << all.mid(323) << 1 << QStringList{}
        << "Nothing was pasted: the block has 3 rows, but 2 rows fit from the current cell down.";
    // The limit is the number of rows shown, not the number of teams: team 301 exists, but the
    // second line has no row to go to.
    QTest::newRow("past the last row of a filtered grid")
        << "A\nB\n"
        << QList<int>{300} << 1 << QStringList{}
        << "the block has 2 rows, but 1 row fits from the current cell down";
    // The columns run from 0 to 3, so from column 2 there are two left for the three cells.
    QTest::newRow("past the last column")
        << "A\tB\tC\n"
        << all.mid(5) << 2 << QStringList{}
        << "the block has 3 columns, but 2 columns fit from the current cell to the right";
    // The width of the block is that of its longest line, here 2, and from column 3 one column is
    // left. The block is ragged as well, but the refusal expected is the one about the edge.
    QTest::newRow("one line longer than the others, past the last column")
        << "A\nB\tC\n"
        << all.mid(5) << 3 << QStringList{} << "the block has 2 columns, but 1 column fits";
    QTest::newRow("past both")
        << "A\tB\nC\tD\n"
        << all.mid(324) << 3 << QStringList{}
        << "2 rows, but 1 row fits from the current cell down; it has 2 columns, but 1 column "
           "fits";
    // The first line agrees with team 7, the second puts 9 where team 8 stands. One wrong index
    // refuses the whole block, so the name "Seven" is not written either.
    QTest::newRow("a team index changed")
        << "7\tSeven\n9\tNine\n"
        << all.mid(7) << 0 << QStringList{}
        << "the Team column cannot be changed, and the block puts \"9\" into team 8's row";
    // A spreadsheet's cell in quotes: read as a table's cell is, tabs, line breaks and doubled
    // quotes inside it.
    QTest::newRow("a quoted cell with a line break is one value")
        << "\"Real\nMadrid\"\r\n"
        << all.mid(7) << 1 << QStringList{"7:1=Real\nMadrid"} << QString();
    // The second cell reads "Q""" in the text: the outer quotes enclose it and the doubled pair
    // inside stands for one, which leaves Q followed by a quote. The CR LF inside the third cell
    // is kept as it is, while the one outside quotes ends the line.
    QTest::newRow("quoted cells with a tab, CR LF and doubled quotes")
        << "\"A\tB\"\t\"Q\"\"\"\r\n\"C\r\nD\"\tR\r\n"
        << all.mid(7) << 1 << QStringList{"7:1=A\tB", "7:2=Q\"", "8:1=C\r\nD", "8:2=R"}
        << QString();
    // The text has three lines but the block has two rows: A and B are one value for team 7, and C
    // goes to team 8, not to team 9.
    QTest::newRow("a quoted line break is no line of the block")
        << "\"A\nB\"\r\nC\r\n"
        << all.mid(7) << 1 << QStringList{"7:1=A\nB", "8:1=C"} << QString();
    QTest::newRow("a cell with no closing quote")
        << "Alpha\n\"Real\nMadrid\n"
        << all.mid(7) << 1 << QStringList{}
        << "Nothing was pasted: line 2 of the block: a quoted cell that starts here has no "
           "closing quote.";
    // Quotes have a meaning only when the cell begins with one; a quote after other characters is
    // refused rather than taken as a letter of the name.
    QTest::newRow("a quote inside an unquoted cell")
        << "Alpha\nReal \"M\"\n"
        << all.mid(7) << 1 << QStringList{} << "line 2 of the block: the quotes are broken here";
    // Excel ends a block with one line break; more are no lines to paste.
    QTest::newRow("empty lines at the end are ignored")
        << "A\r\nB\r\n\r\n\r\n"
        << all.mid(7) << 1 << QStringList{"7:1=A", "8:1=B"} << QString();
    // The empty line would have one cell against the first line's two, so it has to be dropped
    // before the widths are compared, or this block would be refused as ragged.
    QTest::newRow("empty lines at the end of a block of two columns are ignored")
        << "A\tB\n\n"
        << all.mid(7) << 1 << QStringList{"7:1=A", "7:2=B"} << QString();
    // A spreadsheet's block is a rectangle: a ragged one is refused whole.
    QTest::newRow("a line with a cell more")
        << "A\tAAA\r\nB\tBBB\t99\r\nC\tCCC\r\n"
        << all.mid(7) << 1 << QStringList{}
        << "Nothing was pasted: line 2 of the block has 3 cells, but its first line has 2.";
    QTest::newRow("a line with a cell less")
        << "A\tAAA\r\nB\tBBB\r\nC\r\n"
        << all.mid(7) << 1 << QStringList{} << "line 3 of the block has 1 cell, but its first";
    // An empty line between others is not skipped. It counts as one empty cell, which is right for
    // one column and one cell short for two, so skipping it would put "C" on the wrong team.
    QTest::newRow("an empty line inside a block of two columns")
        << "A\tAAA\r\n\r\nC\tCCC\r\n"
        << all.mid(7) << 1 << QStringList{} << "line 2 of the block has 1 cell, but its first";
    QTest::newRow("the line named after a quoted line break")
        << "\"A\nB\"\tAAA\r\nC\r\n"
        << all.mid(7) << 1 << QStringList{} << "line 3 of the block has 1 cell";
    // What was pasted goes into the refusal as it stands, never read as a place for the team.
    QTest::newRow("a team index that reads %1")
        << "7\tSeven\n%1\tEight\n"
        << all.mid(7) << 0 << QStringList{} << "the block puts \"%1\" into team 8's row";
}

void TestTeamGrid::pasteShapes()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, teams);
    QFETCH(int, column);
    QFETCH(QStringList, changed);
    QFETCH(QString, refusal);

    GridEdit edit;
    QString why;
    // pasteEdit only works out the edit or the reason against it. The grid changes when the edit
    // is submitted, so after a refusal the comparison below must find the grid as it was loaded.
    const bool taken = m_grid.pasteEdit(text, teams, column, &edit, &why);
    QCOMPARE(taken, refusal.isEmpty());
    if (taken)
        m_grid.submitEdit(edit);
    else
        QVERIFY2(why.contains(refusal), qPrintable(why));
    // A refused block changes nothing at all; a taken one exactly its cells.
    QCOMPARE(changedCells(m_grid), changed);
}

void TestTeamGrid::checks_data()
{
    QTest::addColumn<int>("team");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // the cell's text once committed
    QTest::addColumn<QString>("problem"); // part of the reason; empty when it may be written
    QTest::addColumn<QString>("suggestion");

    const int name = TeamGrid::NameColumn;
    const int shortName = TeamGrid::ShortColumn;
    const int slot = TeamGrid::SlotColumn;
    // The longest name that fits. The rows below add one character to it to step just over the
    // limit.
    const QString longest(64, u'N');
    QTest::newRow("a name of 64 characters") << 9 << name << longest << longest << ""
                                             << "";
    // A name that is too long is neither cut nor turned away: the cell shows all 65 characters and
    // is marked.
    QTest::newRow("a name of 65 characters") << 9 << name << longest + "N" << longest + "N"
                                             << "too long: at most 64 characters fit"
                                             << "";
    QTest::newRow("a Windows-1252 letter") << 9 << name << "Kraków"
                                           << "Kraków"
                                           << ""
                                           << "";
    // Ł and ź are missing from Windows-1252, ó is not. The suggestion replaces just the letters
    // that cannot be stored, which gives "LKS Lódz" and not "LKS Lodz".
    QTest::newRow("letters outside Windows-1252") << 9 << name << "ŁKS Łódź"
                                                  << "ŁKS Łódź"
                                                  << "\"Ł\" (U+0141), which cannot be stored"
                                                  << "LKS Lódz";
    QTest::newRow("a mark of its own") << 9 << name << "Plzen\u030C"
                                       << "Plzen\u030C"
                                       << "cannot be stored"
                                       << "Plzen";
    QTest::newRow("no spelling without marks") << 9 << name << "Ολυμπιακός"
                                               << "Ολυμπιακός"
                                               << "cannot be stored"
                                               << "";
    // 64 letters and an exclamation mark make 65 characters. With each ş turned into s there are
    // still 65, so the plain spelling would not fit either and none is offered.
    QTest::newRow("a spelling too long is none")
        << 9 << name << QString(64, u'ş') + "!" << QString(64, u'ş') + "!"
        << "too long"
        << "";
    // Both reasons, each a sentence of its own.
    QTest::newRow("too long, and a letter outside Windows-1252")
        << 9 << name << "Ł" + QString(65, u'n') << "Ł" + QString(65, u'n')
        << "is too long: at most 64 characters fit. The name \"Ł"
        << "";
    // Four letters against a limit of three: "LÓDZ" would have four as well, so there is no
    // suggestion, unlike for "BEŞ" in the next row.
    QTest::newRow("a short name too long, and a letter outside Windows-1252")
        << 9 << shortName << "ŁÓDŹ"
        << "ŁÓDŹ"
        << "is too long: at most 3 characters fit. The short name \"ŁÓDŹ\" holds"
        << "";
    QTest::newRow("a short name of 3") << 9 << shortName << "BEŞ"
                                       << "BEŞ"
                                       << "cannot be stored"
                                       << "BES";
    QTest::newRow("a short name of 4") << 9 << shortName << "ABCD"
                                       << "ABCD"
                                       << "too long"
                                       << "";
    QTest::newRow("a new control character") << 9 << name << "Two\nlines"
                                             << "Two\nlines"
                                             << "control character \\x0A"
                                             << "";
    // Team 5's name has this control character in the game file, so an edit that keeps it is
    // accepted. The line feed in the row above is new to team 9 and is marked.
    QTest::newRow("a control character the game file holds") << 5 << name << "Bell\x07 FC"
                                                             << "Bell\x07 FC"
                                                             << ""
                                                             << "";
    QTest::newRow("an empty name") << 9 << name << ""
                                   << ""
                                   << "The name is empty"
                                   << "";
    // Slots run from 0 to 255. This row and the next hold the two ends, and 256 and -1 lie just
    // outside them.
    QTest::newRow("slot 255") << 9 << slot << "255"
                              << "255"
                              << ""
                              << "";
    // A valid slot is put into its plain form when it is committed, so the text shown differs from
    // the text typed. Text that is no slot stays as typed, as the rows after this one show.
    QTest::newRow("slot 0 with spaces and zeros") << 9 << slot << " 000 "
                                                  << "0"
                                                  << ""
                                                  << "";
    QTest::newRow("slot 256") << 9 << slot << "256"
                              << "256"
                              << "is not a slot"
                              << "";
    QTest::newRow("slot -1") << 9 << slot << "-1"
                             << "-1"
                             << "is not a slot"
                             << "";
    QTest::newRow("slot text") << 9 << slot << "ten"
                               << "ten"
                               << "is not a slot"
                               << "";
    QTest::newRow("an empty slot") << 9 << slot << ""
                                   << ""
                                   << "is not a slot"
                                   << "";
}

void TestTeamGrid::checks()
{
    QFETCH(int, team);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, problem);
    QFETCH(QString, suggestion);

    QSignalSpy changed(&m_grid, &TeamGrid::dataChanged);
    // setData answers true for a value with a problem too: the value is kept and marked, so that
    // the user can see it and correct it.
    QVERIFY(m_grid.setData(m_grid.index(team, column), typed));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_grid.text(team, column), shown);
    const QString why = m_grid.problem(team, column);
    // An empty problem needs a test of its own, because every string contains the empty string and
    // any reason would pass.
    QVERIFY2(problem.isEmpty() ? why.isEmpty() : why.contains(problem), qPrintable(why));
    QCOMPARE(m_grid.index(team, column).data(Qt::ToolTipRole).toString(), why);
    QCOMPARE(m_grid.markedCount(), problem.isEmpty() ? 0 : 1);
    // With no cell marked, the position is -1 for both team and column.
    QCOMPARE(m_grid.firstMarked(), problem.isEmpty() ? std::pair(-1, -1) : std::pair(team, column));
    QCOMPARE(m_grid.suggestion(team, column), suggestion);
    // The reason offers a spelling exactly when the grid does, as a sentence of its own.
    QVERIFY2(suggestion.isEmpty() ? !why.contains("nearest spelling")
                                  : why.endsWith(" The nearest spelling that it can hold is \"" +
                                                 suggestion + "\"."),
             qPrintable(why));

    // Taking the suggestion, or typing the game file's value again, unmarks the cell.
    m_grid.submitEdit(suggestion.isEmpty()
                          ? GridEdit{"Edit",
                                     {{team, column, shown}},
                                     {{team, column, m_grid.originalText(team, column)}}}
                          : m_grid.suggestionEdit(team, column));
    // This holds for rows that were never marked and for those just repaired: "BEŞ" has become
    // "BES" through its suggestion, while the name of 65 characters has gone back to the game
    // file's value.
    QCOMPARE(m_grid.markedCount(), 0);
    QVERIFY(m_grid.problem(team, column).isEmpty());
}

void TestTeamGrid::undoAndRedo_data()
{
    QTest::addColumn<QStringList>("steps"); // "edit T C TEXT", "paste T C TEXT", "delete T C"

    QTest::newRow("an edit") << QStringList{"edit 7 1 Ajax"};
    // Nine cells make one step. The slot 999 is out of range and gets marked, so undoing has to
    // bring back the number of marks as well as the texts.
    QTest::newRow("a paste of a block")
        << QStringList{"paste 10 1 Alpha\tALP\t12\nBeta\tBÉT\t999\nGamma\tGAM\t13\n"};
    // The paste covers team 10's "First", so undoing it must bring back "First" and not the game
    // file's name. The slot 300 and the short name "ŁKS" are marked: the counts before the five
    // steps are 0, 0, 1, 1 and 1, and the count at the end is 2.
    QTest::newRow("edits, a paste over them, a delete")
        << QStringList{"edit 10 1 First", "edit 11 3 300", "paste 10 1 Alpha\nBeta\n",
                       "delete 10 1", "edit 12 2 ŁKS"};
}

void TestTeamGrid::undoAndRedo()
{
    QFETCH(QStringList, steps);

    QList<GridEdit> done;
    // The sink plays the part of an undo history: it records the edit and then applies it
    // forwards, which is what true asks of apply; false takes an edit back.
    m_grid.setEditSink([&](const GridEdit &edit) {
        done.append(edit);
        m_grid.apply(edit, true);
    });
    // The state before each step, and at the end.
    QList<QStringList> states;
    QList<int> marks;
    for (const QString &step : steps) {
        // Recorded before the step runs, so states.at(i) is what the grid must show once
        // done.at(i) has been taken back.
        states.append(changedCells(m_grid));
        marks.append(m_grid.markedCount());
        // Splitting at single spaces leaves tabs and line breaks inside the text alone, and
        // joining the rest with spaces restores a text that holds some. A delete has three words,
        // so its text is empty.
        const QStringList words = step.split(' ');
        const int team = words.at(1).toInt();
        const int column = words.at(2).toInt();
        const QString text = words.mid(3).join(' ');
        if (words.at(0) == "edit") {
            m_grid.setData(m_grid.index(team, column), text);
        } else if (words.at(0) == "paste") {
            GridEdit edit;
            QString why;
            QVERIFY2(m_grid.pasteEdit(text, teamRange(team, 324), column, &edit, &why),
                     qPrintable(why));
            m_grid.submitEdit(edit);
        } else {
            // Deleting is an edit like the others, with the game file's values as its new ones, so
            // it reaches the sink and can be undone.
            m_grid.submitEdit(m_grid.revertEdit({{team, column}}));
        }
    }
    // One edit for each step, however many cells it touches. The loop below pairs edits with
    // recorded states by index and would compare the wrong ones otherwise.
    QCOMPARE(done.size(), steps.size());
    const QStringList end = changedCells(m_grid);
    const int endMarks = m_grid.markedCount();

    // Edits are taken back from last to first, since each restores the values that stood just
    // before it. The index is signed, so the loop can end below zero.
    for (qsizetype i = done.size() - 1; i >= 0; --i) {
        m_grid.apply(done.at(i), false);
        QCOMPARE(changedCells(m_grid), states.at(i));
        QCOMPARE(m_grid.markedCount(), marks.at(i));
    }
    QCOMPARE(m_grid.changeSummary(), QStringLiteral("No changes"));
    // Doing them again in the first order must lead to the same end, which shows that taking an
    // edit back does not use it up.
    for (const GridEdit &edit : done)
        m_grid.apply(edit, true);
    QCOMPARE(changedCells(m_grid), end);
    QCOMPARE(m_grid.markedCount(), endMarks);
}

void TestTeamGrid::deletePutsBackTheGameFilesValue()
{
    m_grid.setData(m_grid.index(7, 1), "Ajax");
    m_grid.setData(m_grid.index(7, 3), "999");
    m_grid.setData(m_grid.index(8, 2), "AB");
    // Two cells of team 7 and one of team 8. A value with a problem counts as a change like any
    // other, and the slot 999 is the one marked.
    QCOMPARE(m_grid.changeSummary(), QStringLiteral("3 changes in 2 teams"));
    QCOMPARE(m_grid.markedCount(), 1);
    // The index is no value to put back; a cell not changed needs nothing.
    const GridEdit edit = m_grid.revertEdit({{7, 0}, {7, 1}, {7, 2}, {7, 3}});
    // Four cells are asked for and two are left: column 0 is the index and column 2 of team 7 was
    // never changed.
    QCOMPARE(edit.after.size(), 2);
    m_grid.submitEdit(edit);
    QCOMPARE(changedCells(m_grid), QStringList{"8:2=AB"});
    QCOMPARE(m_grid.markedCount(), 0);
    QCOMPARE(m_grid.changeSummary(), QStringLiteral("1 change in 1 team"));
}

void TestTeamGrid::copyGoesToASpreadsheetAndBack()
{
    m_grid.setData(m_grid.index(1, 1), "Málaga Club de Fútbol");
    // Both column bounds are included. The name comes out as typed in the grid, not as the game
    // file holds it, and the last row ends with CR LF too.
    const QString copied = m_grid.copyText({1, 2}, 0, 3);
    QCOMPARE(copied, QStringLiteral("1\tMálaga Club de Fútbol\t001\t3\r\n"
                                    "2\tAtlético Madrid\t002\t6\r\n"));
    // Names and short names of teams 1 and 2 pasted onto teams 20 and 21.
    GridEdit edit;
    QString why;
    // The index column is left out on purpose: with it, the block would put 1 into team 20's row
    // and be refused.
    QVERIFY(m_grid.pasteEdit(m_grid.copyText({1, 2}, 1, 2), teamRange(20, 324), 1, &edit, &why));
    m_grid.submitEdit(edit);
    for (int column : {1, 2}) {
        QCOMPARE(m_grid.text(20, column), m_grid.text(1, column));
        QCOMPARE(m_grid.text(21, column), m_grid.text(2, column));
    }
}

void TestTeamGrid::copyQuotesAsASpreadsheetDoes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copied"); // team 7's name and short name

    // Spaces at the edges are part of the value: they neither call for quotes nor get trimmed.
    QTest::newRow("plain, with spaces at its edges") << " Ajax "
                                                     << " Ajax \t007\r\n";
    QTest::newRow("a tab") << "Real\tMadrid"
                           << "\"Real\tMadrid\"\t007\r\n";
    QTest::newRow("a line feed") << "Real\nMadrid"
                                 << "\"Real\nMadrid\"\t007\r\n";
    QTest::newRow("a CR LF") << "Real\r\nMadrid"
                             << "\"Real\r\nMadrid\"\t007\r\n";
    // The name holds quotes, so the cell is enclosed in quotes and each one inside is doubled,
    // which puts three in a row at the start.
    QTest::newRow("quotes doubled") << "\"Los\" Blancos"
                                    << "\"\"\"Los\"\" Blancos\"\t007\r\n";
    QTest::newRow("a comma is no separator here") << "Ajax, Amsterdam"
                                                  << "Ajax, Amsterdam\t007\r\n";
}

void TestTeamGrid::copyQuotesAsASpreadsheetDoes()
{
    QFETCH(QString, name);
    QFETCH(QString, copied);
    // As a shared game file may hold it, so that it is the game file's value, not a change.
    m_unpacked = WorkingCopyBuilder().name(7, name.toLatin1()).bytes();
    m_grid.load(m_unpacked);
    QCOMPARE(m_grid.copyText({7}, 1, 2), copied);
    // Pasted back onto its own cells, it changes nothing.
    GridEdit edit;
    QString why;
    QVERIFY2(m_grid.pasteEdit(copied, teamRange(7, 324), 1, &edit, &why), qPrintable(why));
    // pasteEdit succeeds with an edit that holds no cells, so copying and reading the text back
    // lose nothing, not even the spaces at the edges.
    QVERIFY(edit.isEmpty());
    // Onto another team, it is one value in one cell; a new control character is marked.
    QVERIFY2(m_grid.pasteEdit(copied, teamRange(9, 324), 1, &edit, &why), qPrintable(why));
    m_grid.submitEdit(edit);
    QCOMPARE(changedCells(m_grid), (QStringList{"9:1=" + name, "9:2=007"}));
    const bool control = name.contains('\t') || name.contains('\n');
    // Team 7's name in the game file holds the tab or line feed, but team 9's does not, and that
    // is the one that counts for a value pasted onto team 9.
    QCOMPARE(m_grid.problem(9, 1).contains("control character"), control);
}

void TestTeamGrid::rowsChangeWhatTheGridShows()
{
    m_grid.setData(m_grid.index(7, 1), "Ajax");
    m_grid.setData(m_grid.index(7, 3), " 250");
    m_grid.setData(m_grid.index(300, 2), "ABC");
    // Team 9 is changed and changed back, so it must be missing from the rows below.
    m_grid.setData(m_grid.index(9, 1), "Changed back");
    m_grid.setData(m_grid.index(9, 1), "Team 9");
    const QList<tables::TeamChange> rows = m_grid.rows();
    // One row for each changed team, not for each changed cell: team 7 has two changes and team
    // 300 has one.
    QCOMPARE(rows.size(), 2);
    QByteArray after = m_unpacked;
    QList<tables::FieldChange> changes;
    QString error;
    QVERIFY2(tables::compareChanges(m_unpacked, rows, &changes, &error), qPrintable(error));
    QStringList described;
    for (const tables::FieldChange &change : changes)
        described.append(tables::describeChange(change));
    QCOMPARE(described, (QStringList{"team 7 name: \"Team 7\" → \"Ajax\"", "team 7 slot: 21 → 250",
                                     "team 300 short name: \"300\" → \"ABC\""}));
    // A row carries a line number as if it stood in a table of all teams, so it follows from the
    // team's index and not from its place in this short list.
    QCOMPARE(rows.at(0).line, 7 + tables::kFirstTeamLine);
}

void TestTeamGrid::filter_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("nothing typed shows every team") << "" << teamRange(0, 324);
    QTest::newRow("without accents") << "malaga" << QList<int>{1};
    QTest::newRow("capitals with accents") << "MÁLAGA" << QList<int>{1};
    // The text may stand anywhere in the key: "mal" is in both "malaga cf" and "malmo ff".
    QTest::newRow("a part of two names") << "mal" << QList<int>{1, 3};
    QTest::newRow("ö as o") << "malmo" << QList<int>{3};
    QTest::newRow("a short name") << "rso" << QList<int>{4};
    QTest::newRow("an index or a short name") << "324" << QList<int>{324};
    QTest::newRow("spaces around") << "  atletico " << QList<int>{2};
    // The filter test gives team 250 this name before it finds anything, so the match is against
    // the grid's present value and not the game file's.
    QTest::newRow("a value typed in the grid, Ł as L") << "lodz" << QList<int>{250};
    QTest::newRow("nothing found") << "zzz" << QList<int>{};
}

void TestTeamGrid::filter()
{
    QFETCH(QString, find);
    QFETCH(QList<int>, shown);

    // Done for every row of the data, so "250:1" is among the changed cells each time, whether
    // team 250 is shown or not.
    m_grid.setData(m_grid.index(250, 1), "ŁKS Łódź");
    TeamGridFilter filter;
    filter.setSourceModel(&m_grid);
    filter.setFindText(find);
    QCOMPARE(filter.shownTeams(), shown);
    QCOMPARE(filter.rowCount(), shown.size());
    if (shown.isEmpty())
        return;
    // A column pasted over the rows shown lands on their teams, and on no other.
    QStringList expected = changedCells(m_grid);
    QStringList lines;
    for (const int team : shown) {
        // The remainder keeps the text within the three characters of a short name: team 324 gets
        // "P24". Teams 24, 124 and 324 share it, which does no harm, as the cells are told apart
        // by team.
        lines.append(QStringLiteral("P%1").arg(team % 100));
        expected.append(
            QStringLiteral("%1:2=P%2").arg(QString::number(team), QString::number(team % 100)));
    }
    GridEdit edit;
    QString why;
    QVERIFY(m_grid.pasteEdit(lines.join('\n'), filter.shownTeams(), TeamGrid::ShortColumn, &edit,
                             &why));
    m_grid.submitEdit(edit);
    QStringList changed = changedCells(m_grid);
    // The expected list starts with team 250's name and then follows the teams shown, while
    // changedCells goes by team. Sorting both as text makes the order irrelevant.
    std::sort(changed.begin(), changed.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(changed, expected);
    // The rows stay until the text to find changes, and the second row shown is the second team.
    QCOMPARE(filter.shownTeams(), shown);
    // shownTeams with a row gives the teams from that row down, the list that pasteEdit takes for
    // a paste starting there.
    if (shown.size() > 1)
        QCOMPARE(filter.shownTeams(1).first(), shown.at(1));
}

void TestTeamGrid::spelling_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("nearest"); // the spelling suggested; empty for none
    QTest::addColumn<QString>("key");     // what finding compares

    // Unicode does not split Ł into L and a mark, so removing marks is not enough for it. The key
    // goes further than the suggestion and drops the accent of ó as well.
    QTest::newRow("a stroke, from the table") << "ŁKS Łódź"
                                              << "LKS Lódz"
                                              << "lks lodz";
    QTest::newRow("a cedilla") << "Beşiktaş"
                               << "Besiktas"
                               << "besiktas";
    QTest::newRow("a caron") << "Plzeň"
                             << "Plzen"
                             << "plzen";
    // No suggestion is needed when the text can be stored as it is, so an empty answer does not
    // mean that no spelling was found.
    QTest::newRow("held already") << "Kraków"
                                  << ""
                                  << "krakow";
    QTest::newRow("Windows-1252 letters kept beside others") << "Ørsted Ğ"
                                                             << "Ørsted G"
                                                             << "orsted g";
    // Only what Windows-1252 lacks goes: ǘ is ü with an acute, ộ is ô with a dot below.
    QTest::newRow("two marks") << "ǘ"
                               << "ü"
                               << "u";
    // à is in Windows-1252 and stays. ộ is not, but loses only its dot below, because ô is held.
    QTest::newRow("two marks, the one above held") << "Hà Nội"
                                                   << "Hà Nôi"
                                                   << "ha noi";
    // The same text with its marks as separate characters gives the same answers as the row
    // before, with the suggestion in composed letters.
    QTest::newRow("written decomposed") << "Ha\u0300 No\u0323\u0302i"
                                        << "Hà Nôi"
                                        << "ha noi";
    // One character becomes two: D, and Ž, which Windows-1252 holds and which therefore keeps its
    // caron. A suggestion can thus be longer than the text it replaces.
    QTest::newRow("a letter of two, one held") << "Ǆoker"
                                               << "DŽoker"
                                               << "dzoker";
    QTest::newRow("a combining mark") << "Plzen\u030C"
                                      << "Plzen"
                                      << "plzen";
    // Both letters can be stored, so nothing is suggested, but the key spells them out as "ae" and
    // "ss" so that they are found from a plain keyboard.
    QTest::newRow("a ligature and sharp s") << "Æ Straße"
                                            << ""
                                            << "ae strasse";
    // The key also turns the final form of sigma into the ordinary one, so the last letter differs
    // from the one typed by more than its case.
    QTest::newRow("no Latin letter") << "Ολυμπιακός"
                                     << ""
                                     << "ολυμπιακοσ";
    // This letter takes two QChars, a surrogate pair. Read one at a time, neither half would lead
    // to A.
    QTest::newRow("a letter beyond 16 bits") << "Team 𝔸"
                                             << "Team A"
                                             << "team a";
    QTest::newRow("plain") << "Team 7"
                           << ""
                           << "team 7";
}

void TestTeamGrid::spelling()
{
    QFETCH(QString, text);
    QFETCH(QString, nearest);
    QFETCH(QString, key);
    QCOMPARE(tables::nearestSpelling(text), nearest);
    QCOMPARE(tables::searchKey(text), key);
}

void TestTeamGrid::marksWhatDiffersFromTheUntouchedCopy()
{
    // The untouched copy: team 3's name and team 9's slot as they were before.
    const QByteArray kept = WorkingCopyBuilder()
                                .name(1, "M\xE1laga CF")
                                .name(2, "Atl\xE9tico Madrid")
                                .name(3, "Malm\xF6 FF 1910")
                                .name(4, "Real Sociedad")
                                .shortName(4, "RSO")
                                .name(5, "Bell\x07")
                                .slot(9, 40)
                                .bytes();
    TeamGridFilter filter;
    filter.setSourceModel(&m_grid);
    // Asks for the mark through the model's role, as a view would, and lists the cells by team and
    // then by column.
    const auto marked = [this] {
        QStringList cells;
        for (int team = 0; team < m_grid.rowCount(); ++team) {
            for (int column = 0; column < TeamGrid::ColumnCount; ++column) {
                if (m_grid.index(team, column).data(TeamGrid::KeptDiffersRole).toBool())
                    cells.append(QStringLiteral("%1:%2").arg(QString::number(team),
                                                             QString::number(column)));
            }
        }
        return cells;
    };
    QVERIFY(marked().isEmpty());
    // With no untouched copy to compare with, no team differs, so this filter shows an empty grid
    // and not all teams.
    filter.setOnlyKeptDiffers(true);
    QCOMPARE(filter.rowCount(), 0);

    QSignalSpy changed(&m_grid, &TeamGrid::dataChanged);
    m_grid.setKeptCopy(kept);
    // One signal for the whole grid, although the two cells that differ lie in different rows and
    // columns.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(marked(), (QStringList{"3:1", "9:3"}));
    // Another mark than "changed here", and said in words.
    QVERIFY(!m_grid.isChanged(3, 1));
    const QModelIndex name = m_grid.index(3, 1);
    QCOMPARE(name.data(Qt::ToolTipRole).toString(),
             QStringLiteral("Differs from the untouched copy, which holds \"Malmö FF 1910\"."));
    // A slot is given as a bare number, while names and short names stand in quotes.
    QCOMPARE(m_grid.index(9, 3).data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("Differs from the untouched copy, which holds 40."));

    // The value as it stands is compared: one typed back to the copy's loses the mark, another
    // one gains it, beside "changed here".
    m_grid.setData(m_grid.index(3, 1), "Malmö FF 1910");
    m_grid.setData(m_grid.index(20, 2), "TWN");
    // Team 3 now agrees with the copy and team 20 no longer does. Team 9 was not touched and keeps
    // its mark.
    QCOMPARE(marked(), (QStringList{"9:3", "20:2"}));
    QVERIFY(m_grid.isChanged(3, 1) && m_grid.isChanged(20, 2));
    QCOMPARE(m_grid.index(20, 2).data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("Changed here; the game file holds \"020\". Differs from the "
                            "untouched copy, which holds \"020\"."));

    // "Only changed teams", alone and with Find.
    filter.setOnlyKeptDiffers(false);
    // Switching it off and on makes the filter choose its rows anew. It was first switched on when
    // nothing differed, and edits alone do not move the rows, as the filter test checks for Find.
    filter.setOnlyKeptDiffers(true);
    // Team 3 is left out although it was changed here, since its value now equals the copy's; team
    // 9 is shown although nobody edited it.
    QCOMPARE(filter.shownTeams(), (QList<int>{9, 20}));
    // The two conditions are combined: a team must differ and also match the text. Team 9 differs
    // but does not hold "twn".
    filter.setFindText("twn");
    QCOMPARE(filter.shownTeams(), (QList<int>{20}));
    filter.setOnlyKeptDiffers(false);
    QCOMPARE(filter.shownTeams(), (QList<int>{20}));
    filter.setFindText("");
    QCOMPARE(filter.rowCount(), 325);

    // A copy of another size is no copy of this working copy: nothing is marked.
    m_grid.setKeptCopy(kept.left(kept.size() - 1));
    // The copy refused here replaces a good one set earlier. The grid is left with none, so the
    // marks of the earlier copy go too.
    QVERIFY(!m_grid.hasKeptCopy());
    QVERIFY(marked().isEmpty());
}

// Runs the tests with a core application and no window system. The class is declared in a source
// file, so its generated moc code has to be included at the end of that same file.
QTEST_GUILESS_MAIN(TestTeamGrid)
#include "tst_team_grid.moc"
