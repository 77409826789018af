/*
 * Turns rows of team changes into byte patches and tells which fields read differently once those
 * patches are in. compareChanges and writeChanges share edit(), which plans patches against the
 * bytes it is given, applies them to a copy in memory and compares the two, so a preview and a
 * write of the same bytes give the same list. The file is written last, after every row has been
 * planned without an error. countChanges and describeChange work on the resulting list alone.
 */
#include "team_changes.h"

#include "shown_path.h"
#include "shown_text.h"

#include <QFile>
#include <QSet>

namespace zelmor::tables {

namespace {

// The smallest size is 54512 + 12 * 324 + 1 = 58401 bytes, which reaches the slot byte of team
// 324. The readers in layout only assert this, so the test has to come before the first of them.
bool checkSize(const QByteArray &unpacked, const QString &what, QString *error)
{
    if (unpacked.size() >= layout::kMinWorkingCopySize)
        return true;
    *error = QStringLiteral("%1 holds %2 bytes, too few to hold the team tables (%3 at least). "
                            "Open the game file again.")
                 .arg(what)
                 .arg(unpacked.size())
                 .arg(layout::kMinWorkingCopySize);
    return false;
}

// The patches that write each row's values wherever they differ from what unpacked holds.
bool planChanges(const QByteArray &unpacked, const QList<TeamChange> &changes,
                 QList<layout::Patch> *patches, QString *error)
{
    if (!checkSize(unpacked, QStringLiteral("The working copy"), error))
        return false;
    // Each row is compared with the bytes as they were before the first row, since patches are
    // only collected here. The first refused value ends the planning.
    for (const TeamChange &change : changes) {
        const int team = change.team;
        if (!layout::isTeamIndex(team)) {
            *error = QStringLiteral("There is no team %1; teams are numbered 0 to %2.")
                         .arg(team)
                         .arg(layout::kTeamCount - 1);
            return false;
        }
        layout::Patch patch;
        // A value the file holds already makes no patch and so never meets the length and
        // character rules: a held name of 66 characters passes when the row repeats it, though
        // namePatch would refuse to write it.
        if (change.name && *change.name != layout::readName(unpacked, team)) {
            if (!layout::namePatch(team, *change.name, &patch, error))
                return false;
            patches->append(patch);
        }
        if (change.shortName && *change.shortName != layout::readShortName(unpacked, team)) {
            if (!layout::shortNamePatch(team, *change.shortName, &patch, error))
                return false;
            patches->append(patch);
        }
        if (change.slot && *change.slot != layout::readSlot(unpacked, team)) {
            if (!layout::slotPatch(team, *change.slot, &patch, error))
                return false;
            patches->append(patch);
        }
    }
    return true;
}

// What the rows' teams read in `after` that they did not in `before`, team by team in table
// order.
QList<FieldChange> difference(const QByteArray &before, const QByteArray &after,
                              const QList<TeamChange> &changes)
{
    QList<FieldChange> found;
    QSet<int> seen;
    for (const TeamChange &change : changes) {
        const int team = change.team;
        // The bytes in after hold the result of all rows, so one visit per team reports it in
        // full; a second would list the same changes again.
        if (seen.contains(team))
            continue;
        seen.insert(team);
        const QString name = layout::readName(before, team);
        const QString values[][2] = {
            {name, layout::readName(after, team)},
            {layout::readShortName(before, team), layout::readShortName(after, team)},
            {QString::number(layout::readSlot(before, team)),
             QString::number(layout::readSlot(after, team))}};
        const QString fields[] = {kNameColumn, kShortColumn, kSlotColumn};
        for (int f = 0; f < 3; ++f) {
            if (values[f][0] != values[f][1])
                found.append({team, name, fields[f], values[f][0], values[f][1]});
        }
    }
    return found;
}

bool edit(const QByteArray &unpacked, const QList<TeamChange> &changes,
          QList<layout::Patch> *patches, QList<FieldChange> *fieldChanges, QString *error)
{
    QList<layout::Patch> planned;
    // The patches go into a copy, and the output lists are set only when both steps succeed, so a
    // failed call leaves them as they were.
    QByteArray after = unpacked;
    if (!planChanges(unpacked, changes, &planned, error) ||
        !layout::applyPatches(&after, planned, error))
        return false;
    *patches = planned;
    *fieldChanges = difference(unpacked, after, changes);
    return true;
}

} // namespace

bool compareChanges(const QByteArray &unpacked, const QList<TeamChange> &changes,
                    QList<FieldChange> *fieldChanges, QString *error)
{
    QList<layout::Patch> patches;
    return edit(unpacked, changes, &patches, fieldChanges, error);
}

bool writeChanges(const QString &workingCopy, const QList<TeamChange> &changes,
                  QList<FieldChange> *written, QString *error)
{
    QFile file(workingCopy);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The working copy %1 cannot be read: %2")
                     .arg(shownPath(workingCopy), file.errorString());
        return false;
    }
    const QByteArray unpacked = file.readAll();
    file.close();
    QList<layout::Patch> patches;
    QList<FieldChange> found;
    if (!checkSize(unpacked, QStringLiteral("The working copy %1").arg(shownPath(workingCopy)),
                   error) ||
        !edit(unpacked, changes, &patches, &found, error))
        return false;
    if (!found.isEmpty() && !layout::writePatches(workingCopy, patches, error))
        return false;
    *written = found;
    return true;
}

ChangeCount countChanges(const QList<FieldChange> &changes)
{
    ChangeCount count;
    QSet<int> teams;
    for (const FieldChange &change : changes) {
        // A set, since a team can have three entries: name and slot of team 5 and the name of team
        // 9 give teamCount 2, nameCount 2 and slotCount 1.
        teams.insert(change.team);
        count.nameCount += change.field == kNameColumn ? 1 : 0;
        count.shortNameCount += change.field == kShortColumn ? 1 : 0;
        count.slotCount += change.field == kSlotColumn ? 1 : 0;
    }
    count.teamCount = int(teams.size());
    return count;
}

QString describeChange(const FieldChange &change)
{
    const auto shown = [&](const QString &value) {
        return change.field == kSlotColumn ? value
                                           : QLatin1Char('"') + shownText(value) + QLatin1Char('"');
    };
    // The three texts go in through one arg() call, which does not look for place markers in what
    // it puts in: a name holding %4 stays as it is.
    return QStringLiteral("team %1 %2: %3 → %4")
        .arg(change.team)
        .arg(change.field, shown(change.before), shown(change.after));
}

} // namespace zelmor::tables
