#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What is wrong with a table of changes, and how both programs tell it: the same lines, the same
// bounds, the same summary.
namespace zelmor::tables {

// Something wrong with the table: its line, the column it concerns (empty when it concerns the
// whole row or file) and what is wrong, in words that can follow "line 5:" and that name the
// field they concern (the column is for programs, not for the message). A cell's text that the
// message quotes is quoted with quotedText(): at most kQuotedLength characters, control
// characters made visible, so that the message may go to a terminal. The team of the row, when
// its index could be read (-1 otherwise), and that team's name in the game file, when the game
// file has been read (empty otherwise): a user finds the row by them.
struct TableProblem
{
    int line = 0;
    QString column;
    QString message;
    int team = -1;
    QString teamName;
};

// How many problems a refusal lists; a table of a million bad rows is told by its first ones and
// the count of the rest.
constexpr qsizetype kListedProblems = 20;

// The problems found in a table, in the order found: the first kListedProblems of them kept,
// every one counted.
class TableProblems
{
public:
    void add(int line, const QString &column, const QString &message);
    void add(const TableProblem &problem);
    // Adds every problem of other, each counted, in line order with those here (both are in
    // line order; at one line, those here first): the first kListedProblems of both are kept.
    void merge(const TableProblems &other);

    bool isEmpty() const { return m_count == 0; }
    // Every problem found, kept or not.
    qsizetype count() const { return m_count; }
    const QList<TableProblem> &kept() const { return m_kept; }
    void clear();

private:
    QList<TableProblem> m_kept;
    qsizetype m_count = 0;
};

// The line of team i's row in a table that lists every team (the header, then team 0):
// i + kFirstTeamLine. Rows made from teams rather than read from a table are placed there.
constexpr int kFirstTeamLine = 2;

// One problem as a line of a message, under a summary that names the table: "line 51 (team 49,
// Liverpool): what is wrong", as much of the team as is known ("line 3 (team 8): ...", "line 1:
// ..."). Only a table has problems: another game file's values are taken as its bytes stand.
QString describeProblem(const TableProblem &problem);

// The refusal of a table that has problems, as both programs word it: the summary "TABLE has N
// problems; nothing was written to GAME_FILE.", then each kept problem on a line of its own
// (describeProblem), then "... and N more problems" when not all were kept. The table is named
// once, by the summary. Names as shown (shownPath).
QString refusalSummary(const QString &tableName, qsizetype problemCount, const QString &gameFile);
QStringList refusalLines(const QString &tableName, const TableProblems &problems,
                         const QString &gameFile);

} // namespace zelmor::tables
