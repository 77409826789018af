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

// The patch of what changed since baseTeams (an untouched copy's teams; both lists index-aligned,
// of one length): one row per team whose fields differ from the base's, in team order, with only
// the differing fields given (name, short name, slot) and the others absent, so that applied to
// a copy of the base it gives `teams`. A team the base holds as it is has no row.
QList<TeamChange> changedSince(const QList<layout::Team> &baseTeams,
                               const QList<layout::Team> &teams);
// Such rows as formatCsv() writes a list: the same byte order mark, header and quoting, and an
// absent field as an empty cell (nothing between its commas), which keeps the value when the
// table is applied.
QByteArray formatChangesCsv(const QList<TeamChange> &rows);

} // namespace zelmor::tables
