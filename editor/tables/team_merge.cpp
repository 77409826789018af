/*
 * Compares three copies of the game data field by field and sorts what the source changed into
 * rows to apply and conflicts to decide. The fields are compared as text, but a value that is
 * taken is read again from the source's data. The functions after the merge work on its finished
 * conflicts and read no game data.
 */
#include "team_merge.h"

#include "shown_text.h"

namespace zelmor::tables {

namespace {

// One field of one team as the three copies read it.
struct Reading
{
    QString field;
    QString base;
    QString theirs;
    QString yours;
};

// The order of this list sets the order of a team's conflicts in the merge.
QList<Reading> readings(const QByteArray &base, const QByteArray &theirs, const QByteArray &yours,
                        int team)
{
    // As decimal text, the slot can be compared and reported just like the two names.
    const auto slot = [team](const QByteArray &data) {
        return QString::number(layout::readSlot(data, team));
    };
    return {{kNameColumn, layout::readName(base, team), layout::readName(theirs, team),
             layout::readName(yours, team)},
            {kShortColumn, layout::readShortName(base, team), layout::readShortName(theirs, team),
             layout::readShortName(yours, team)},
            {kSlotColumn, slot(base), slot(theirs), slot(yours)}};
}

// Sets the field of row to the source's value, as rowsFromGameFile gives it.
void takeField(TeamChange *row, const QString &field, const QByteArray &theirs)
{
    // The caller must have set row->team, which says where in the source to read.
    const int team = row->team;
    if (field == kNameColumn) {
        row->name = layout::readName(theirs, team);
        row->nameField = layout::nameField(theirs, team);
    } else if (field == kShortColumn) {
        row->shortName = layout::readShortName(theirs, team);
        row->shortNameField = layout::shortNameField(theirs, team);
    } else {
        row->slot = layout::readSlot(theirs, team);
    }
}

} // namespace

Merge mergeFromBase(const QByteArray &base, const QByteArray &theirs, const QByteArray &yours)
{
    Merge merge;
    for (int team = 0; team < layout::kTeamCount; ++team) {
        TeamChange row;
        row.team = team;
        bool taken = false;
        for (const Reading &reading : readings(base, theirs, yours, team)) {
            // With base 3, yours 5 and theirs 3 the source changed nothing, so the user's 5 stays.
            if (reading.theirs == reading.base || reading.theirs == reading.yours)
                continue;
            // With base and yours both "Leeds" and theirs "Leeds United", only the source changed
            // the name, so it is taken.
            if (reading.yours == reading.base) {
                takeField(&row, reading.field, theirs);
                taken = true;
                continue;
            }
            FieldConflict conflict;
            conflict.team = team;
            conflict.teamName = layout::readName(yours, team);
            conflict.field = reading.field;
            conflict.base = reading.base;
            conflict.yours = reading.yours;
            conflict.theirs = reading.theirs;
            // A row of its own, so that taking this conflict brings along no other field of the
            // team.
            conflict.take.team = team;
            takeField(&conflict.take, reading.field, theirs);
            merge.conflicts.append(conflict);
        }
        if (taken)
            merge.rows.append(row);
    }
    return merge;
}

QList<FieldConflict> onlyFields(const QList<FieldConflict> &conflicts, const FieldChoice &choice)
{
    QList<FieldConflict> kept;
    for (const FieldConflict &conflict : conflicts) {
        if (choice.takes(conflict.field))
            kept.append(conflict);
    }
    return kept;
}

QString describeConflict(const FieldConflict &conflict)
{
    const auto shown = [&](const QString &value) {
        return conflict.field == kSlotColumn
                   ? value
                   : QLatin1Char('"') + shownText(value) + QLatin1Char('"');
    };
    // One arg() call with all the texts fills the places in a single pass, so a name that holds
    // "%4" is not filled in again.
    return QStringLiteral("team %1 %2: base %3, yours %4 (kept), theirs %5")
        .arg(QString::number(conflict.team), fieldLabel(conflict.field), shown(conflict.base),
             shown(conflict.yours), shown(conflict.theirs));
}

} // namespace zelmor::tables
