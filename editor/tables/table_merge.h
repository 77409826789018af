#pragma once

#include "team_changes.h"
#include "team_merge.h"
#include "team_tables.h"

#include <QByteArray>
#include <QList>

// A table of changes merged from a base, and the table of what changed since one: a friend's
// full export (the output of `list --format csv`) differs from the game file wherever either of
// them changed something, and only what the friend changed from the untouched copy of both is
// theirs to give. The other way round, what the user changed since that copy is a table of those
// changes alone, which gives the user's teams when applied to the copy. Both programs merge and
// make patches here, next to the three-way merge of another game file (team_merge).
namespace zelmor::tables {

// Merges the rows of a table (`theirs`, as readChanges() gives them) into the game file `yours`
// from `base`, field by field, with the rules of mergeFromBase(): a cell that holds the base's
// value for its team is no change (it keeps yours, whatever you made of it); a cell that differs
// from the base where the game file still holds the base's value is taken; where the game file
// holds the cell's value already there is nothing to do; where the game file changed the field
// too, to another value, the field is a conflict that keeps the game file's value. An empty cell
// keeps the value, as without a base.
//
// Merge::rows are the table's rows, in table order and with their lines, holding only the cells
// taken (their text, checked and written by the rules for a table: checkValues still applies);
// a row left with no cell is dropped. The first row of a table with problems (the row of no team
// that holds them, TeamChange::tableProblems) stays first, so that the table is still refused
// with all of them. Merge::conflicts are in table order, then name, short name, slot; each
// conflict's `take` is a row of its line with that cell alone. base and yours must hold
// layout::kMinWorkingCopySize bytes (checked by the callers, with team_source::checkHoldsTeams).
Merge mergeTableFromBase(const QByteArray &base, const QList<TeamChange> &theirs,
                         const QByteArray &yours);

// The rows with the source's value of every conflict taken as well (--conflicts theirs): each
// conflict's `take` goes into the row of its team, or into a row of its own after the others
// when there is none.
QList<TeamChange> withConflictsTaken(const QList<TeamChange> &rows,
                                     const QList<FieldConflict> &conflicts);

// A conflict whose source value was taken, as describeConflict() words one that kept the game
// file's: team 12 name: base "Leeds", yours "Leeds Utd", theirs "Leeds United" (taken).
QString describeTakenConflict(const FieldConflict &conflict);

// What a game file changed since a base: the table of those changes alone.
struct ChangesSince
{
    // Per team that differs from the base, in team order: the game file's value of each field
    // that differs (its text, as a table gives it), the other fields absent (an empty cell keeps
    // the value). The rows have no line.
    QList<TeamChange> rows;
    // The fields that the game file emptied (a name or short name that the base has and the game
    // file has not): a table cannot say them, since an empty cell keeps the value. In team order,
    // before: the base's value, after: empty. Such a field has no cell in rows.
    QList<FieldChange> unsaid;
};

// The changes of the teams `current` since the teams `base`, both of one game file (index-aligned,
// as layout::readTeams gives them): written as a table (team_lists' formatChanges*) and applied to
// a copy of the base, they give the current teams, but for ChangesSince::unsaid and any value
// that a table may not write (a name of more than 64 characters, a new control character), which
// checkValues() refuses there as anywhere. Both programs' patches of changes are made here.
ChangesSince changesSince(const QList<layout::Team> &base, const QList<layout::Team> &current);

} // namespace zelmor::tables
