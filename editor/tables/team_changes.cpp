/*
 * Turns table rows into byte patches for a working copy and reports which fields those patches
 * alter. Planning and comparing happen in memory: the patches go onto a copy of the bytes, and the
 * three fields of each team in the rows are read from both versions and set side by side.
 * Comparing and writing share that path, so the same bytes and rows give the same list, and only
 * writing goes on to the disk. The remaining functions work on the same rows and lists: they build
 * rows from another game file, narrow rows or changes to some kinds of field, and count and word
 * the changes.
 */
#include "team_changes.h"

#include "game_file.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "spelling.h"

#include <QSet>

namespace zelmor::tables {

namespace {

// The patches that write each row's values wherever they differ from what unpacked holds.
bool planChanges(const QByteArray &unpacked, const QList<TeamChange> &changes,
                 QList<layout::Patch> *patches, QString *error)
{
    if (!layout::checkWorkingCopySize(unpacked, QStringLiteral("The working copy"), error))
        return false;
    // Each row is compared with the bytes as they were before any patch, not with the result of
    // earlier rows. The patches are appended in row order, and the first refused row ends the
    // planning.
    for (const TeamChange &change : changes) {
        const int team = change.team;
        if (!change.tableProblems.isEmpty()) {
            // checkValues lists them, with the values' own; here they only stop the write.
            *error = QStringLiteral("The table has problems: none of its rows is written.");
            return false;
        }
        // The team number is used below to read fields and to work out offsets, so it has to be in
        // range before either happens.
        if (!layout::isTeamIndex(team)) {
            *error = layout::teamIndexError(team);
            return false;
        }
        layout::Patch patch;
        // A row without a name leaves the field alone. The comparison is on the text as it is
        // read, so a held name never reaches namePatch() and its rules, and source bytes that
        // differ but read the same are not copied.
        if (change.name && *change.name != layout::readName(unpacked, team)) {
            // Bytes taken from another game file go in as they are, without passing the rules for
            // typed text.
            if (!change.nameField.isEmpty())
                patch = {layout::nameOffset(team), change.nameField};
            else if (!layout::namePatch(team, *change.name, &patch, error))
                return false;
            patches->append(patch);
        }
        if (change.shortName && *change.shortName != layout::readShortName(unpacked, team)) {
            if (!change.shortNameField.isEmpty())
                patch = {layout::shortNameOffset(team), change.shortNameField};
            else if (!layout::shortNamePatch(team, *change.shortName, &patch, error))
                return false;
            patches->append(patch);
        }
        // A slot has no raw form beside it: it is a number, and slotPatch() both judges it and
        // makes its bytes.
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
    // A team named by several rows is compared once, at its first row: rows for teams 3, 5 and 3
    // report team 3 and then team 5.
    QSet<int> seen;
    for (const TeamChange &change : changes) {
        const int team = change.team;
        if (seen.contains(team))
            continue;
        seen.insert(team);
        const QList<FieldText> was = fieldTexts(before, team);
        const QList<FieldText> now = fieldTexts(after, team);
        // Both lists come from fieldTexts(), which gives the fields in one fixed order, so
        // position f is the same field in both, and position 0 of the earlier list is the team's
        // name before the change.
        for (qsizetype f = 0; f < was.size(); ++f) {
            if (was.at(f).text != now.at(f).text)
                found.append(
                    {team, was.at(0).text, was.at(f).field, was.at(f).text, now.at(f).text});
        }
    }
    return found;
}

// The patches of the rows, and what they change, worked out on the bytes in memory.
bool planAndCompare(const QByteArray &unpacked, const QList<TeamChange> &changes,
                    QList<layout::Patch> *patches, QList<FieldChange> *fieldChanges, QString *error)
{
    // The work is done on local values and handed over only after every patch has been applied, so
    // a failure leaves the caller's lists as they were. unpacked itself stays unpatched, since
    // difference() needs it as the state before.
    QList<layout::Patch> planned;
    QByteArray after = unpacked;
    if (!planChanges(unpacked, changes, &planned, error) ||
        !layout::applyPatches(&after, planned, error))
        return false;
    *patches = planned;
    *fieldChanges = difference(unpacked, after, changes);
    return true;
}

// A sentence of the text rules as words that follow "line 5 (team 3, Name): ": "The short name
// "LIVE" is too long: at most 3 characters fit." gives "the short name "LIVE" is too long: at
// most 3 characters fit".
QString asProblemWords(QString sentence)
{
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    // Tested after the full stop is gone: a sentence that was only "." is empty by now and has no
    // first character to change.
    if (!sentence.isEmpty())
        sentence[0] = sentence.at(0).toLower();
    return sentence;
}

// The problems of one text cell whose value differs from the working copy's, at its row and
// team; teamName is what the working copy holds as the team's name.
void checkText(const TeamChange &change, const QString &column, const QString &value,
               const QString &held, layout::TextField field, const QString &teamName,
               TableProblems *problems)
{
    const auto add = [&](const QString &sentence) {
        problems->add({change.line, column, asProblemWords(sentence), change.team, teamName});
    };
    // A letter the game file cannot hold is mostly a letter with a mark (Ł, ş, ň): the refusal
    // names the spelling without those marks, which it can.
    for (const QString &sentence : textProblemsWithSpelling(value, field))
        add(sentence);
    // Looks for the first control character that the edit would bring in. Whether the held value
    // contains the same character anywhere is what counts, not where or how often: if the held
    // name has one tab, a new name with two tabs passes.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A zero character is textProblems' already; one the value shares with the working
        // copy was there before.
        if (c.isNull() || !isControlCharacter(c) || held.contains(c))
            continue;
        const bool lineBreak = c == u'\n' || c == u'\r';
        // The position is counted from 1, so a line break after "Al" is reported at character 3.
        // All values go in through one arg() call, which keeps a "%2" typed into a name from being
        // taken for a placeholder.
        add(QStringLiteral("The %1 %2 holds the control character %3 at character %4; no new "
                           "control character is written into the game file%5. Remove it from "
                           "the cell.")
                .arg(fieldLabel(column), quotedText(value), shownText(QString(c)),
                     QString::number(i + 1),
                     lineBreak ? QStringLiteral(" (a line break in a cell comes from Alt+Enter "
                                                "in a spreadsheet)")
                               : QString()));
        // One report per cell is enough: later control characters in the same value are not
        // listed.
        return;
    }
}

} // namespace

void checkValues(const QByteArray &unpacked, const QList<TeamChange> &changes,
                 TableProblems *problems)
{
    // The problems of the table's form and those of the values are gathered apart and joined after
    // the loop.
    TableProblems found;
    TableProblems values;
    for (const TeamChange &change : changes) {
        if (!change.tableProblems.isEmpty())
            found.merge(change.tableProblems);
        // A team outside the range has no fields to compare with. Nothing is reported for it here;
        // planChanges() refuses such a row with its own error. Slots are not looked at here
        // either.
        if (!layout::isTeamIndex(change.team))
            continue;
        const QString teamName = layout::readName(unpacked, change.team);
        // Another game file's bytes go back as they stand: the rules are for typed text.
        if (change.name && change.nameField.isEmpty() && *change.name != teamName)
            checkText(change, kNameColumn, *change.name, teamName, layout::TextField::Name,
                      teamName, &values);
        if (change.shortName && change.shortNameField.isEmpty()) {
            const QString held = layout::readShortName(unpacked, change.team);
            if (*change.shortName != held)
                checkText(change, kShortColumn, *change.shortName, held,
                          layout::TextField::ShortName, teamName, &values);
        }
    }
    found.merge(values);
    problems->merge(found);
}

bool compareChanges(const QByteArray &unpacked, const QList<TeamChange> &changes,
                    QList<FieldChange> *fieldChanges, QString *error)
{
    // The patches are needed only to work out the differences and are dropped on return.
    QList<layout::Patch> patches;
    return planAndCompare(unpacked, changes, &patches, fieldChanges, error);
}

bool writeChanges(const QString &workingCopy, const QList<TeamChange> &changes,
                  QList<FieldChange> *written, QString *error)
{
    QByteArray unpacked;
    QList<layout::Patch> patches;
    QList<FieldChange> found;
    if (!layout::readWorkingCopy(workingCopy, &unpacked, error) ||
        !planAndCompare(unpacked, changes, &patches, &found, error))
        return false;
    // What decides is whether any field reads differently. With no difference the file is not
    // opened for writing, and the call still succeeds with an empty list.
    if (!found.isEmpty() && !layout::writePatches(workingCopy, patches, error))
        return false;
    *written = found;
    return true;
}

bool FieldChoice::takes(const QString &column) const
{
    if (column == kNameColumn)
        return names;
    if (column == kShortColumn)
        return shortNames;
    // A column that is none of the three is never taken.
    return column == kSlotColumn && slotNumbers;
}

// Only switches kinds on. Since a default FieldChoice already has all three, a caller that wants
// to build up a narrower choice has to start from one with all three off, as fieldsChanged() does.
bool FieldChoice::add(const QString &column)
{
    if (column == kNameColumn)
        names = true;
    else if (column == kShortColumn)
        shortNames = true;
    else if (column == kSlotColumn)
        slotNumbers = true;
    else
        return false;
    return true;
}

QList<TeamChange> onlyFields(const QList<TeamChange> &rows, const FieldChoice &choice)
{
    // Works on a copy and removes a text together with its raw bytes, so that no row carries bytes
    // for a field it no longer sets. The line, team and table problems of a row stay, so a table
    // with problems is still refused after narrowing.
    QList<TeamChange> kept = rows;
    for (TeamChange &row : kept) {
        if (!choice.names) {
            row.name.reset();
            row.nameField.clear();
        }
        if (!choice.shortNames) {
            row.shortName.reset();
            row.shortNameField.clear();
        }
        if (!choice.slotNumbers)
            row.slot.reset();
    }
    return kept;
}

QList<FieldChange> onlyFields(const QList<FieldChange> &changes, const FieldChoice &choice)
{
    QList<FieldChange> kept;
    for (const FieldChange &change : changes) {
        if (choice.takes(change.field))
            kept.append(change);
    }
    return kept;
}

FieldChoice fieldsChanged(const QList<FieldChange> &changes)
{
    FieldChoice changed{false, false, false};
    for (const FieldChange &change : changes)
        changed.add(change.field);
    return changed;
}

QList<TeamChange> rowsFromGameFile(const QByteArray &unpacked)
{
    // Teams are added in order from 0, so a row's place in the list is its team number.
    QList<TeamChange> rows;
    rows.reserve(layout::kTeamCount);
    for (int team = 0; team < layout::kTeamCount; ++team)
        rows.append(rowFromGameFile(unpacked, team));
    return rows;
}

TeamChange rowFromGameFile(const QByteArray &unpacked, int team)
{
    // The texts and the raw bytes are both filled in because they serve different ends: the text
    // decides whether a field differs from the target, and the bytes are what gets written if it
    // does.
    TeamChange row;
    row.team = team;
    row.name = layout::readName(unpacked, team);
    row.shortName = layout::readShortName(unpacked, team);
    row.slot = layout::readSlot(unpacked, team);
    row.nameField = layout::nameField(unpacked, team);
    row.shortNameField = layout::shortNameField(unpacked, team);
    return row;
}

// The value is copied even when `from` has none, which makes row leave that field alone. Any
// column other than the two text columns is treated as the slot, so column must be one of the
// three names.
void copyField(TeamChange *row, const QString &column, const TeamChange &from)
{
    if (column == kNameColumn) {
        row->name = from.name;
        row->nameField = from.nameField;
    } else if (column == kShortColumn) {
        row->shortName = from.shortName;
        row->shortNameField = from.shortNameField;
    } else {
        row->slot = from.slot;
    }
}

QList<FieldText> fieldTexts(const layout::Team &team)
{
    // The order matters: difference() takes the first entry as the team's name and pairs entries
    // by position.
    return {{kNameColumn, team.name},
            {kShortColumn, team.shortName},
            {kSlotColumn, QString::number(team.slot)}};
}

QList<FieldText> fieldTexts(const QByteArray &unpacked, int team)
{
    return fieldTexts(layout::Team{layout::readName(unpacked, team),
                                   layout::readShortName(unpacked, team),
                                   layout::readSlot(unpacked, team)});
}

ChangeCount countChanges(const QList<FieldChange> &changes)
{
    ChangeCount count;
    // A team may have up to three changes but counts once: a name and a slot of team 4 and a name
    // of team 9 give two teams, two names and one slot.
    QSet<int> teams;
    for (const FieldChange &change : changes) {
        teams.insert(change.team);
        count.nameCount += change.field == kNameColumn ? 1 : 0;
        count.shortNameCount += change.field == kShortColumn ? 1 : 0;
        count.slotCount += change.field == kSlotColumn ? 1 : 0;
    }
    count.teamCount = int(teams.size());
    return count;
}

QString fieldLabel(const QString &column)
{
    if (column == kShortColumn)
        return QStringLiteral("short name");
    // The other two column names are used as labels unchanged.
    return column;
}

QString summarizeChanges(const QList<FieldChange> &changes)
{
    // All three kinds are always named, even with a count of zero.
    const ChangeCount count = countChanges(changes);
    return QStringLiteral("%1 (%2, %3, %4)")
        .arg(counted(count.teamCount, QStringLiteral("team")),
             counted(count.nameCount, QStringLiteral("name")),
             counted(count.shortNameCount, QStringLiteral("short name")),
             counted(count.slotCount, QStringLiteral("slot")));
}

QString shownValue(const QString &column, const QString &value)
{
    if (column == kSlotColumn)
        return value;
    return QLatin1Char('"') + shownText(value) + QLatin1Char('"');
}

QString describeChange(const FieldChange &change)
{
    // One arg() call fills in all four values at once, so a team name that itself contains "%1" is
    // shown as it is.
    return QStringLiteral("team %1 %2: %3 → %4")
        .arg(QString::number(change.team), fieldLabel(change.field),
             shownValue(change.field, change.before), shownValue(change.field, change.after));
}

} // namespace zelmor::tables
