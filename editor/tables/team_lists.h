#pragma once

#include "team_data_layout.h"
#include "team_tables.h"

#include <QByteArray>
#include <QList>

// The list of a game file's teams in the three forms zelmor-teams lists and the window exports.
namespace zelmor::tables {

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

// The same three forms for rows of changes (a patch of what changed since a base, say), each
// row's team as its index and an absent value as an empty cell, which keeps the value when the
// CSV is applied: the CSV's cells are empty, the readable table's blank, and the JSON's values
// null (every object has the four keys).
QByteArray formatChangesCsv(const QList<TeamChange> &rows);
QByteArray formatChangesTable(const QList<TeamChange> &rows);
QByteArray formatChangesJson(const QList<TeamChange> &rows);

} // namespace zelmor::tables
