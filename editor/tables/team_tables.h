#pragma once

#include "table_problems.h"
#include "team_data_layout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Tables of changes as both programs read them: CSV with a header naming its columns, then a row
// per team to change, read and checked whole before anything is written. Both programs use these
// functions, so a table is read by the same rules wherever it is applied; team_lists writes the
// lists that are such tables, team_changes works out what a table changes in a working copy.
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
    // A row of another game file's teams: its name field (layout::kNameFieldSize bytes) and short
    // name field as that file holds them, which are written whole, unchecked, wherever name or
    // shortName differs: the bytes come from a game file and go back as they stand, so that a
    // restore is exact. Empty for a row of a table, whose values are checked and written by the
    // rules for typed text.
    QByteArray nameField;
    QByteArray shortNameField;
    // Only in the row of no team (-1) that readChanges() puts first when a table has problems:
    // every problem it found, for checkValues() to report with the values' own. A list that holds
    // such a row is never written.
    TableProblems tableProblems;
};

// Reads a table of changes, as a spreadsheet or a script may save it.
//
// Text: UTF-8 with or without a byte order mark, or else Windows-1252 (decodeTable).
//
// Form: CSV (RFC 4180) whose separator is "," or ";", whichever the header line uses (a
// spreadsheet saves with ";" where "," is the decimal point). The header is the first row; every
// column must be one of kColumns, each at most once, and "index" must be there. Each later row
// needs a team index (0 to 324) that no other row has, and a slot is a whole number from 0 to
// 255. Blank lines, and rows whose cells are all empty, are skipped. Unquoted cells keep their
// spaces, as RFC 4180 says; numbers may have spaces around them.
//
// Names and short names are taken as they are: whether one may be written depends on what the
// game file holds (a value it holds already is no change, however long), so valueProblems()
// checks them against the working copy.
//
// Every row is checked: *problems receives every problem found (a broken quote ends the reading,
// since nothing after it can be told apart) and *changes the rows, in table order. True when
// there is no problem. Only one row is held at a time besides the changes, which are at most one
// per team.
//
// A table's problems are told all at once, its values' too, which only the working copy can
// tell: so when there are problems, *changes still holds every row whose team it could read
// (its other readable values with it), after a first row of no team that holds the problems
// (TeamChange::tableProblems). The caller then checks the rows' values all the same
// (checkValues reports every problem, in line order), and refuses the table. *changes is empty
// when no row names a team: there is nothing more to check.
bool readChanges(const QByteArray &table, QList<TeamChange> *changes, TableProblems *problems);

// The slot that a cell gives: a whole number from 0 to 255, spaces around it allowed. Otherwise
// nothing, and *problem says why in the words of a table's refusal.
std::optional<quint8> readSlotCell(const QString &cell, QString *problem);

// The one limit on a table's size: a table of 325 teams is a few dozen kilobytes, and a file far
// larger is not one.
constexpr qint64 kMaxTableSize = 16 * 1024 * 1024;

// Why the file at path, larger than kMaxTableSize, is refused as a table.
QString tableTooLarge(const QString &path);

} // namespace zelmor::tables
