#pragma once

#include "team_data_layout.h"
#include "team_tables.h"
#include "working_copy_bytes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What a table of changes does to a working copy (the unpacked game file): the fields it alters,
// and their writing with the editor's own writers. No policy here: which file, its lock, its
// packing and replacement are the caller's.
namespace zelmor::tables {

// One field of one team that the changes alter, as the working copy reads before and after.
struct FieldChange
{
    int team = 0;
    QString teamName; // the team's name before the change
    QString field;    // a column name: kNameColumn, kShortColumn or kSlotColumn
    QString before;
    QString after;
};

// The problems of the rows' new values, each at its row's line, column and team (with the name
// the working copy holds for it): a name or short name that differs from what the working copy
// `unpacked` holds and that the writers refuse (layout::textProblems), or that holds a control
// character (a line break from a spreadsheet's Alt+Enter, an escape) that the working copy's
// value does not. A value the working copy holds
// already is no change and never a problem, however long it is: a listed table applies
// unchanged. A field given as another game file's bytes (TeamChange::nameField, shortNameField)
// is never a problem. The problems of a table's own form, which readChanges() puts in its first
// row (TeamChange::tableProblems), are added too: *problems then holds every problem of the
// table, in line order. unpacked must hold layout::kMinWorkingCopySize bytes.
void checkValues(const QByteArray &unpacked, const QList<TeamChange> &changes,
                 TableProblems *problems);

// The fields that writing changes into the working copy whose bytes are `unpacked` would alter,
// without writing anything: per row, in table order, its team's name, short name and slot
// wherever they read otherwise afterwards (read back from the edited bytes, so this is what the
// game will read). A value that equals what the working copy holds is not written, so a table
// that changes nothing gives an empty list. False, with *error, when unpacked is shorter than
// layout::kMinWorkingCopySize, a row holds a value the writers refuse (checkValues() finds
// every such row first, with its line) or the rows are those of a table with problems.
bool compareChanges(const QByteArray &unpacked, const QList<TeamChange> &changes,
                    QList<FieldChange> *fieldChanges, QString *error);

// Writes changes into the existing working copy at path: reads it, works out the bytes as
// compareChanges() does, and writes them in place through one open of the file (a name with
// layout::namePatch, a short name with layout::shortNamePatch, a slot with layout::slotPatch, as
// Save and Relink do; a field given as another game file's bytes as those bytes, whole). *written
// receives what changed, as compareChanges() gives it; nothing is written when that is empty.
// False, with *error naming the file, when it cannot be read or written, is too short, or a value
// is refused; the file is then unchanged.
bool writeChanges(const QString &workingCopy, const QList<TeamChange> &changes,
                  QList<FieldChange> *written, QString *error);

// The kinds of field that changes may be limited to (zelmor-teams' --only, the preview's check
// boxes). By default every kind.
struct FieldChoice
{
    bool names = true;
    bool shortNames = true;
    bool slotNumbers = true;

    // Whether the kind of field that column (kNameColumn, kShortColumn or kSlotColumn) names is
    // taken.
    bool takes(const QString &column) const;
    // Takes the kind of field that column names too; false when column names none of the three.
    bool add(const QString &column);
    bool operator==(const FieldChoice &other) const
    {
        return names == other.names && shortNames == other.shortNames &&
               slotNumbers == other.slotNumbers;
    }
};

// The rows with the values of the kinds of field that choice does not take removed (as if their
// cells were empty): those fields keep what the game file holds. Rows left with no value stay,
// changing nothing.
QList<TeamChange> onlyFields(const QList<TeamChange> &rows, const FieldChoice &choice);
// The changes of the kinds of field that choice takes, in their order.
QList<FieldChange> onlyFields(const QList<FieldChange> &changes, const FieldChoice &choice);
// The kinds of field that changes alter.
FieldChoice fieldsChanged(const QList<FieldChange> &changes);

// The rows that give every team of another game file, whose working copy is `unpacked`, all its
// values as that file holds them: each name and short name field's bytes as they stand
// (TeamChange::nameField, shortNameField), and its slot. Applied to a working copy, they change
// every field in which its teams read otherwise, and the fields they change then hold the source's
// very bytes. The rows have no line: a game file is no table. unpacked must hold
// layout::kMinWorkingCopySize bytes.
QList<TeamChange> rowsFromGameFile(const QByteArray &unpacked);
// The row of rowsFromGameFile() for one team.
TeamChange rowFromGameFile(const QByteArray &unpacked, int team);
// Sets the field of row that column names (kNameColumn, kShortColumn or kSlotColumn) to the
// value that `from` gives it, a name's or short name's bytes as they stand included.
void copyField(TeamChange *row, const QString &column, const TeamChange &from);

// One of a team's three fields as text: its column and its value, a slot as its number.
struct FieldText
{
    QString field;
    QString text;
};
// A team's name, short name and slot, in that order, as the tables compare them.
QList<FieldText> fieldTexts(const layout::Team &team);
// The same for the team as the working copy `unpacked` reads it.
QList<FieldText> fieldTexts(const QByteArray &unpacked, int team);

// How many teams, and how many of each field, a list of field changes alters.
struct ChangeCount
{
    int teamCount = 0;
    int nameCount = 0;
    int shortNameCount = 0;
    int slotCount = 0;
};
ChangeCount countChanges(const QList<FieldChange> &changes);

// What both programs call a field: "name", "short name" or "slot" for kNameColumn, kShortColumn
// and kSlotColumn.
QString fieldLabel(const QString &column);

// What a list of field changes alters, in the words both programs use: "2 teams (1 name, 1 short
// name, 1 slot)".
QString summarizeChanges(const QList<FieldChange> &changes);

// A field's value as the programs show it: a name or short name in quotes with control
// characters made visible (shownText), so that a change of spaces shows; a slot as it is.
QString shownValue(const QString &column, const QString &value);

// One change as a line of text: team 12 short name: "Old" → "New" (a slot without quotes),
// control characters made visible (shownText), so that it may go to a terminal.
QString describeChange(const FieldChange &change);

} // namespace zelmor::tables
