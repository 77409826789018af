#pragma once

#include "team_data_layout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Tables of teams as both programs read and write them: a table of changes (CSV with a header
// naming its columns, then a row per team to change), read and checked whole before anything is
// written; and the list of a game file's teams in its three forms. Both programs use these
// functions, so a table the window exports is byte for byte what zelmor-teams lists, and a table
// is read by the same rules wherever it is applied.
namespace zelmor::tables {

inline const QString kIndexColumn = QStringLiteral("index");
inline const QString kNameColumn = QStringLiteral("name");
inline const QString kShortColumn = QStringLiteral("short");
inline const QString kSlotColumn = QStringLiteral("slot");
// In the order that the lists write them; a table of changes may give them in any order.
inline const QStringList kColumns = {kIndexColumn, kNameColumn, kShortColumn, kSlotColumn};

// One row: the team and the values its cells give. A value that is absent (an empty cell, or
// no such column) keeps what the game file holds.
struct TeamChange
{
    int line = 0; // where the row starts in the table; the header is line 1
    int team = -1;
    std::optional<QString> name;
    std::optional<QString> shortName;
    std::optional<quint8> slot;
};

// Something wrong with the table: its line, the column it concerns (empty when it concerns the
// whole row or file) and what is wrong, in words that can follow "line 5:". A cell's text that
// the message quotes has its control characters made visible (shownText), so that the message
// may go to a terminal.
struct TableProblem
{
    int line = 0;
    QString column;
    QString message;
};

// Reads a table of changes, as a spreadsheet or a script may save it.
//
// Text: UTF-8 with or without a byte order mark, or else Windows-1252 (a table that is not valid
// UTF-8 throughout, as a spreadsheet's plain "CSV" is in western Windows). Refused, naming the
// line and the likely cause: UTF-16 text, zero bytes (a workbook, not a CSV file), a byte order
// mark followed by bytes that are not UTF-8, and a table that mixes UTF-8 letters with bytes
// that are not UTF-8 (its letters could be read either way).
//
// Form: CSV (RFC 4180) whose separator is "," or ";", whichever the header line uses (a
// spreadsheet saves with ";" where "," is the decimal point). The header is the first row; every
// column must be one of kColumns, each at most once, and "index" must be there. Each later row
// needs a team index (0 to 324) that no other row has; a name has at most 64 characters, a
// short name at most 3, and Windows-1252 must hold every character of both; a slot is a whole
// number from 0 to 255. Blank lines, and rows whose cells are all empty, are skipped. Unquoted
// cells keep their spaces, as RFC 4180 says; numbers may have spaces around them.
//
// Every row is checked: *problems receives every problem found (a broken quote ends the reading,
// since nothing after it can be told apart) and *changes the rows, in table order. True when
// there is no problem.
bool readChanges(const QByteArray &table, QList<TeamChange> *changes,
                 QList<TableProblem> *problems);

// One problem as a line of a message: "TABLE:LINE: column "C": what is wrong".
QString describeProblem(const QString &tableName, const TableProblem &problem);

// The list of teams (layout::readTeams; a team's index is its place in the list) in three forms,
// all UTF-8.
//
// The CSV is what a spreadsheet opens by a double-click with every letter intact: a UTF-8 byte
// order mark first (without it, Excel reads the file in the ANSI code page, and "Kraków" comes
// out as "KrakÃ³w"), then the header "index,name,short,slot", every text cell in quotes and CR
// LF line ends (RFC 4180). It is a valid table of changes that changes nothing, unless the game
// file holds a name longer than a name may be written (layout::kMaxNameLength).
QByteArray formatCsv(const QList<layout::Team> &teams);
// A table aligned in columns for reading in a terminal, control characters in names made visible
// (shownText).
QByteArray formatTable(const QList<layout::Team> &teams);
// A JSON array of objects with the four keys of kColumns. This form and the CSV keep the texts
// exactly as the game file holds them, control characters included.
QByteArray formatJson(const QList<layout::Team> &teams);

} // namespace zelmor::tables
