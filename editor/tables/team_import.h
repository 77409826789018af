#pragma once

#include "team_changes.h"
#include "team_data_layout.h"
#include "team_merge.h"
#include "team_source.h"
#include "team_tables.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace zelmor {

class TeamTable;
class WorkingCopy;

// The plan of an import into the working copy, without the window: read the source, work out
// what it changes in the working copy, the kinds of field taken and the rows of the preview. A
// source is a table or another game file, told apart by its content (team_source::readSource)
// and compared by the same functions as zelmor-teams uses (tables::readChanges,
// tables::rowsFromGameFile, tables::onlyFields); the window's grid of teams is planned the same
// way. Writing the plan and its Save cycle are the window's (TeamEditsSession).
namespace team_import {

// Where an import's rows come from: a table, another game file, or the window's grid of teams
// (values typed or pasted there, tables::TeamGrid).
enum class ImportKind { Table, GameFile, Grid };

// The words that an import's messages use for its kind, chosen in one place.
struct ImportWords
{
    QString theChanges;  // "The table's changes", to begin a sentence
    QString nothingDone; // "Nothing was imported" or "Nothing was saved" (no full stop)
    QString since;       // the working copy changed since: "the table was read"
    QString retry;       // then, after opening the game file again: "import the table"
    QString again;       // once a failed Save's fault is fixed: "import the table again"
};
ImportWords wordsFor(ImportKind kind);

// What follows a refused base in the preview (with its leading space): its rows are unchanged.
inline const QString kRowsAsTheyWere = QStringLiteral(" The rows are as they were.");

// The teams the table holds from its last load, which is what the game file holds: a RELINK
// not yet saved is in the working copy only and is not among them.
QList<layout::Team> loadedTeams(const TeamTable &table);

// One field of one team in an import, as the preview checks it: the team and kNameColumn,
// kShortColumn or kSlotColumn.
using FieldKey = QPair<int, QString>;

// An import read and compared, ready for the preview and for team_edits::startImport().
struct ImportPlan
{
    QString sourceFile;
    ImportKind sourceKind = ImportKind::Table;
    QString gameFile;
    // Every row of the source: a table's as tables::readChanges read them, another game file's
    // as tables::rowsFromGameFile gives them; with a base, only the fields that the other game
    // file changed from it and the working copy did not (tables::mergeFromBase).
    QList<tables::TeamChange> sourceRows;
    // The source's rows as read, whatever the base: what the rows go back to when the base is
    // dropped (dropBase()), and what a table's base is merged with (mergeWithBase()).
    QList<tables::TeamChange> readRows;
    // Another game file's unpacked data, which a base is merged with (mergeWithBase()); empty
    // for a table and the grid.
    QByteArray sourceData;
    // The untouched copy chosen as the base of another game file (empty: none), and the fields
    // that both it and the working copy changed from it, to different values: each keeps the
    // working copy's value unless its row is taken.
    QString baseFile;
    QList<tables::FieldConflict> conflicts;
    // Why the untouched copy kept for the game file (untouched_copy::kept) is not the base,
    // though it would have been (it could not be read, or holds other teams): the preview says
    // so above its rows. Empty otherwise.
    QString keptBaseProblem;
    // Every change that sourceRows make in the working copy, taken or not: with the conflicts,
    // the rows of the preview.
    QList<tables::FieldChange> offeredChanges;
    // The rows taken (checked in the preview), changes and conflicts alike; a conflict taken
    // takes the other game file's value.
    QSet<FieldKey> taken;
    // The kinds of field that the source changes or conflicts in (the choice offered), and those
    // of which a row is taken.
    tables::FieldChoice offered;
    tables::FieldChoice choice;
    // The source's rows limited to the rows taken, conflicts taken included: what
    // team_edits::startImport() writes.
    QList<tables::TeamChange> rows;
    // What the rows change in the working copy: empty when it holds every value already, or
    // when no row is taken.
    QList<tables::FieldChange> changes;
    // What the working copy holds that the last load did not read (a RELINK not yet saved), and
    // that the Save cycle carries into the game file too; fields that `changes` alter are left
    // out. `before` is the loaded value, `after` the working copy's.
    QList<tables::FieldChange> unsaved;
    // The working copy's bytes that `changes` were worked out on.
    QByteArray before;
    // The working copy's bytes after the changes were written (team_edits::startImport);
    // empty until then.
    QByteArray after;
    // The teams of the last load, which `unsaved` is worked out against.
    QList<layout::Team> loaded;
};

// Reads the file at sourceFile, a table or another game file, for an import into the working
// copy of `copy`: once and bounded, told apart by its content (team_source::readSource). A source
// naming the open game file itself is for the caller to notice first (user_file::isSameFile):
// it changes nothing. False, with *error, when the working copy cannot be edited now
// (WorkingCopy::checkEditable) or the source cannot be read or is neither kind; nothing is
// written.
bool readSource(const QString &sourceFile, const WorkingCopy &copy, team_source::Source *source,
                QString *error);

// Works out what a table source (source.kind is Table) changes in the working copy of `copy` as
// it is now (a RELINK not yet saved included), every kind of field taken. False, with *error,
// when the working copy cannot be edited now, or the table has a problem, in its form
// (tables::readChanges) or in a value the working copy does not hold already
// (tables::checkValues): then *error is tables::refusalLines(), as zelmor-teams apply gives
// them. Nothing is written.
bool planTable(const team_source::Source &source, const WorkingCopy &copy, const TeamTable &table,
               ImportPlan *plan, QString *error);
// The same for another game file at sourceFile whose unpacked data is `unpacked`
// (GameFileTeamsReader read it): refused first, before anything is planned, when it does not hold
// teams like the game file's (team_source::checkHoldsTeams); else every field in which its teams
// read otherwise than the working copy's, each to be written as the source's bytes stand
// (tables::rowsFromGameFile), so that nothing of it is refused.
bool planGameFile(const QString &sourceFile, const QByteArray &unpacked, const WorkingCopy &copy,
                  const TeamTable &table, ImportPlan *plan, QString *error);
// The same for the rows of the window's grid of teams (tables::TeamGrid::rows()), checked there
// already by the same rules; problems are worded by their team's line of a table.
bool planEdits(const QList<tables::TeamChange> &rows, const WorkingCopy &copy,
               const TeamTable &table, ImportPlan *plan, QString *error);

// Takes exactly the rows named by taken (changes and conflicts of the plan; other keys are
// ignored): rows, changes, unsaved edits and choice follow. False, with *error, when the plan's
// working copy bytes cannot be compared (not when planned by the functions above).
bool takeRows(ImportPlan *plan, const QSet<FieldKey> &taken, QString *error);
// A kind of field's check box (field: a column) over its rows: checked when every change of
// that kind is taken (its conflicts when it has no change), unchecked when no row of it is taken,
// else partly checked.
Qt::CheckState fieldState(const ImportPlan &plan, const QString &field);
// The check box of a kind of field clicked: take true takes every change of that kind (its
// conflicts when it has no change); false leaves out every row of it, conflicts included.
bool takeField(ImportPlan *plan, const QString &field, bool take, QString *error);
// The check box of some rows (one row, or a team's) clicked: takes them or leaves them out.
bool takeRowsOf(ImportPlan *plan, const QList<FieldKey> &keys, bool take, QString *error);

// Checks the file at baseFile as the base of the plan's other game file, before it is read, as
// zelmor-teams' --base is: neither the game file open here nor the other game file itself
// (team_source::baseNamesAnother), and a game file (team_source::readSource as a base). source
// receives it, for GameFileTeamsReader. False, with *error saying why, what to choose instead and
// that the rows are as they were; the plan is untouched.
bool readBase(const ImportPlan &plan, const QString &baseFile, team_source::Source *source,
              QString *error);
// With the base's unpacked data (GameFileTeamsReader read it): refused when it does not hold teams
// like the game file's (team_source::checkHoldsTeams as a base); else the plan's rows become the
// fields that the source changed from the base and the working copy did not, and its conflicts
// those both changed differently. Another game file is merged by tables::mergeFromBase; a table
// field by field of its cells: a cell is a change only where it differs from the base's value for
// its team, and where the working copy changed that field from the base too, to another value,
// it is a conflict (the table's rules still hold for what is taken: its rows were checked when
// planned). Every change is taken, but of a kind of field that was left out wholly, and no
// conflict. False, with *error, and the plan untouched. The one way a base enters an import, for
// both kinds of source.
bool mergeWithBase(ImportPlan *plan, const QString &baseFile, const QByteArray &baseData,
                   QString *error);
// Drops the plan's base: its rows become the source's rows as read (readRows) again, compared
// with the working copy, without conflicts; taken as mergeWithBase() takes them. True at once
// when the plan has no base. False, with *error, and the plan untouched.
bool dropBase(ImportPlan *plan, QString *error);

// One line of the preview: texts as they are shown, control characters made visible (\xHH) and
// names in quotes, so that a change of spaces shows.
struct PreviewRow
{
    QString team; // the team's number
    QString teamName;
    QString field;  // "name", "short name" or "slot"; for a conflict "name (conflict)" and so on
    QString before; // for a conflict, the working copy's value
    QString after;  // for a conflict, the other game file's value
    // For previewRows(plan): the row's field, whether it is a conflict, whether it is taken, and
    // for a conflict the base's value as shown.
    FieldKey key;
    bool conflict = false;
    bool taken = true;
    QString base;
};
QList<PreviewRow> previewRows(const QList<tables::FieldChange> &changes);
// Every row of the plan, changes and conflicts: the changes in their order; with conflicts, in
// team order, then name, short name, slot.
QList<PreviewRow> previewRows(const ImportPlan &plan);

// What the preview says above its rows: the source, the game file and the count of changes and
// teams shown, and the kinds of field the source changes that are left out.
QString previewSummary(const ImportPlan &plan);
// The source as messages name it: a table by its file name; another game file by its whole path,
// since it is mostly named as the open one is.
QString shownSource(const ImportPlan &plan);
// What the preview says of plan.unsaved; empty when there is nothing.
QString unsavedNote(const ImportPlan &plan);
// What the preview says of the base: "Only what it changed from: " and the base's path, or that
// none is chosen; for the untouched copy kept for the game file (untouched_copy::kept), "Only what
// it changed from the untouched copy kept on DATE: " and its path.
QString baseNote(const ImportPlan &plan);

} // namespace team_import
} // namespace zelmor
