#pragma once

#include "team_changes.h"
#include "team_tables.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A three-way merge of another game file into the game file: only what the other file changed
// from an untouched copy of both (the base) is taken, so that a friend's patch made from the
// original does not put back the game's names wherever the user renamed a team. Both programs
// merge here: zelmor-teams' --base and the window's preview.
namespace zelmor::tables {

// A field that the source changed from the base and the game file changed too, to another value.
// The game file's value is kept unless the user takes the source's (take).
struct FieldConflict
{
    int team = 0;
    QString teamName; // the game file's name for the team
    QString field;    // kNameColumn, kShortColumn or kSlotColumn
    QString base;
    QString yours;  // the game file's value
    QString theirs; // the source's value
    // The row that takes the source's value of this field alone, as rowsFromGameFile gives it
    // (its bytes, written whole).
    TeamChange take;
};

struct Merge
{
    // Per team, in team order, the fields that the source changed from the base and the game
    // file did not (the source's bytes, written whole as rowsFromGameFile's are); other fields
    // are absent. A team with no such field has no row.
    QList<TeamChange> rows;
    // In team order, then name, short name, slot.
    QList<FieldConflict> conflicts;
};

// Merges the source `theirs` into the game file `yours` from `base`, field by field as each
// reads (a name, a short name, a slot): the source's value is taken where the source changed the
// field from the base and the game file did not; where both changed it to the same value there
// is nothing to do; where both changed it to different values the field is a conflict and keeps
// the game file's value. Each must hold layout::kMinWorkingCopySize bytes (checked by the
// callers, with team_source::checkHoldsTeams).
Merge mergeFromBase(const QByteArray &base, const QByteArray &theirs, const QByteArray &yours);

// The conflicts in the kinds of field that choice takes, in their order.
QList<FieldConflict> onlyFields(const QList<FieldConflict> &conflicts, const FieldChoice &choice);

// One conflict as a line of text, control characters made visible (shownText), as describeChange
// words a change: team 12 name: base "Leeds", yours "Leeds Utd" (kept), theirs "Leeds United".
QString describeConflict(const FieldConflict &conflict);

} // namespace zelmor::tables
