/*
 * Merges two edited copies of the team data against their common base, one field of one team at a
 * time. The fields are lined up as texts from the three copies and compared; a change made only in
 * theirs goes into a row to write, and one made differently on both sides becomes a conflict. The
 * remaining functions filter those conflicts and word them.
 */
#include "team_merge.h"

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

QList<Reading> readings(const QByteArray &base, const QByteArray &theirs, const QByteArray &yours,
                        int team)
{
    const QList<FieldText> was = fieldTexts(base, team);
    const QList<FieldText> their = fieldTexts(theirs, team);
    const QList<FieldText> your = fieldTexts(yours, team);
    QList<Reading> found;
    // Fields are paired by position, so fieldTexts must give the same fields in the same order for
    // each copy.
    for (qsizetype f = 0; f < was.size(); ++f)
        found.append({was.at(f).field, was.at(f).text, their.at(f).text, your.at(f).text});
    return found;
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
            // Nothing to write when theirs left the field alone, or when both sides reached the
            // same value: base 3, theirs 5, yours 5 is no conflict.
            if (reading.theirs == reading.base || reading.theirs == reading.yours)
                continue;
            // Only theirs moved: base 3, theirs 5, yours 3 puts 5 in the row. Several such fields
            // of a team share that row.
            if (reading.yours == reading.base) {
                copyField(&row, reading.field, rowFromGameFile(theirs, team));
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
            // The conflict carries a change of just this field, ready to apply if theirs is
            // chosen.
            conflict.take.team = team;
            copyField(&conflict.take, reading.field, rowFromGameFile(theirs, team));
            merge.conflicts.append(conflict);
        }
        // A team with conflicts alone adds no row, so no row is without a change.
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
    const auto shown = [&](const QString &value) { return shownValue(conflict.field, value); };
    // One arg() call fills all the places at once, so a %1 inside a name is not replaced in turn.
    return QStringLiteral("team %1 %2: base %3, yours %4 (kept), theirs %5")
        .arg(QString::number(conflict.team), fieldLabel(conflict.field), shown(conflict.base),
             shown(conflict.yours), shown(conflict.theirs));
}

} // namespace zelmor::tables
