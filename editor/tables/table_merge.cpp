/*
 * Works out which fields of a team changed between a base and another state, and carries them as
 * TeamChange rows in which an absent field means no change. mergeTableFromBase() compares each
 * cell of a table with the base and the game file, and sorts it into taken, nothing to do, or
 * conflict. withConflictsTaken() can then add the conflicting values to the rows that were taken.
 * changesSince() goes the other way and makes rows from two lists of teams. None of them writes to
 * a game file: they return new lists and leave their arguments as they were.
 */
#include "table_merge.h"

#include "shown_text.h"

#include <algorithm>
#include <functional>

namespace zelmor::tables {

namespace {

// Puts the fields that `from` gives into *row (its cells, or another game file's bytes with them).
void takeFields(TeamChange *row, const TeamChange &from)
{
    // Text and field are replaced together, so that a new name never keeps the field of an older
    // one. A field that `from` lacks leaves the row's own value alone.
    if (from.name) {
        row->name = from.name;
        row->nameField = from.nameField;
    }
    if (from.shortName) {
        row->shortName = from.shortName;
        row->shortNameField = from.shortNameField;
    }
    if (from.slot)
        row->slot = from.slot;
}

} // namespace

Merge mergeTableFromBase(const QByteArray &base, const QList<TeamChange> &theirs,
                         const QByteArray &yours)
{
    Merge merge;
    for (const TeamChange &row : theirs) {
        // The row that holds a table's problems names no team: it goes on, so that the table is
        // refused with every problem, as it is without a base.
        if (!layout::isTeamIndex(row.team)) {
            merge.rows.append(row);
            continue;
        }
        const int team = row.team;
        // Starts with line and team only and gains a cell when one is taken. A team listed in two
        // rows is compared twice with the same base and yours, so both rows can come out.
        TeamChange taken;
        taken.line = row.line;
        taken.team = team;
        bool anyTaken = false;
        // One cell against the base's and the game file's value of its field; set puts the
        // cell into a row.
        const auto mergeCell = [&](const QString &field, const QString &cell,
                                   const QString &baseValue, const QString &yourValue,
                                   const std::function<void(TeamChange *)> &set) {
            // With base "Leeds" and yours "Leeds Utd", either of these two as the cell ends here.
            // "Leeds United" goes on and becomes a conflict; had yours still been "Leeds", it
            // would be taken.
            if (cell == baseValue || cell == yourValue)
                return;
            if (yourValue == baseValue) {
                set(&taken);
                anyTaken = true;
                return;
            }
            // Keeps all three values for the message, and in take a row ready to be applied, so
            // that the conflict can be settled later without the table.
            FieldConflict conflict;
            conflict.team = team;
            conflict.teamName = layout::readName(yours, team);
            conflict.field = field;
            conflict.base = baseValue;
            conflict.yours = yourValue;
            conflict.theirs = cell;
            conflict.take.line = row.line;
            conflict.take.team = team;
            set(&conflict.take);
            merge.conflicts.append(conflict);
        };
        if (row.name)
            mergeCell(kNameColumn, *row.name, layout::readName(base, team),
                      layout::readName(yours, team), [&](TeamChange *r) { r->name = row.name; });
        if (row.shortName)
            mergeCell(kShortColumn, *row.shortName, layout::readShortName(base, team),
                      layout::readShortName(yours, team),
                      [&](TeamChange *r) { r->shortName = row.shortName; });
        // Slots are compared as text so that mergeCell serves all three fields; each side goes
        // through QString::number(), so equal numbers give equal text.
        if (row.slot)
            mergeCell(kSlotColumn, QString::number(*row.slot),
                      QString::number(layout::readSlot(base, team)),
                      QString::number(layout::readSlot(yours, team)),
                      [&](TeamChange *r) { r->slot = row.slot; });
        if (anyTaken)
            merge.rows.append(taken);
    }
    return merge;
}

// A row appended for one conflict is found by the next one of the same team: name and slot
// conflicts of a team without a row end up in a single row. Appended rows follow the order of the
// conflicts, so the result need not be in line order.
QList<TeamChange> withConflictsTaken(const QList<TeamChange> &rows,
                                     const QList<FieldConflict> &conflicts)
{
    QList<TeamChange> all = rows;
    for (const FieldConflict &conflict : conflicts) {
        const auto row = std::find_if(all.begin(), all.end(), [&](const TeamChange &r) {
            return r.team == conflict.take.team;
        });
        if (row != all.end())
            takeFields(&*row, conflict.take);
        else
            all.append(conflict.take);
    }
    return all;
}

QString describeTakenConflict(const FieldConflict &conflict)
{
    const auto shown = [&](const QString &value) {
        return conflict.field == kSlotColumn
                   ? value
                   : QLatin1Char('"') + shownText(value) + QLatin1Char('"');
    };
    // One arg() call with all the strings fills every place at once; with chained calls, a team
    // name holding "%3" would itself be filled in.
    return QStringLiteral("team %1 %2: base %3, yours %4, theirs %5 (taken)")
        .arg(QString::number(conflict.team), fieldLabel(conflict.field), shown(conflict.base),
             shown(conflict.yours), shown(conflict.theirs));
}

ChangesSince changesSince(const QList<layout::Team> &base, const QList<layout::Team> &current)
{
    ChangesSince changes;
    // Teams beyond the end of the shorter list are not compared. The index serves as the team's
    // number, so both lists must start at team 0 and have no gaps.
    const qsizetype count = std::min(base.size(), current.size());
    for (qsizetype index = 0; index < count; ++index) {
        const layout::Team &was = base.at(index);
        const layout::Team &is = current.at(index);
        const int team = int(index);
        TeamChange row;
        row.team = team;
        bool differs = false;
        // A text field that differs: a cell, or, emptied, a change that no cell can say.
        const auto text = [&](const QString &field, const QString &before, const QString &after,
                              std::optional<QString> *cell) {
            if (after == before)
                return;
            if (after.isEmpty()) {
                // Carries the base's name, which still identifies the team when the name is the
                // field that was emptied. differs stays as it was: a team whose only change is an
                // emptied short name gets no row, while one whose slot changed too gets a row with
                // the slot alone.
                changes.unsaid.append({team, was.name, field, before, after});
                return;
            }
            *cell = after;
            differs = true;
        };
        text(kNameColumn, was.name, is.name, &row.name);
        text(kShortColumn, was.shortName, is.shortName, &row.shortName);
        if (is.slot != was.slot) {
            row.slot = is.slot;
            differs = true;
        }
        if (differs)
            changes.rows.append(row);
    }
    return changes;
}

} // namespace zelmor::tables
