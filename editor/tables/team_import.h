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

// The window's Import and Export of team tables, without the window: which files the dialogs
// propose, the export's bytes and their writing, and the import's steps (read the source, work
// out what it changes in the working copy, the kinds of field taken, the rows of the preview, the
// write and the Save cycle, and taking the changes back out when that cycle fails). A source is a
// table or another game file, told apart by its content (team_source::readSource) and compared
// and written by the same functions as zelmor-teams uses (tables::readChanges,
// tables::rowsFromGameFile, tables::onlyFields, tables::formatCsv, tables::writeChanges).
namespace team_import {

inline const QString kImportTitle = QStringLiteral("Import Teams");
inline const QString kExportTitle = QStringLiteral("Export Teams");
inline const QString kTableFilter = QStringLiteral("Team tables (*.csv)");
inline const QString kGameFileFilter = QStringLiteral("Game files (*.bin)");
inline const QString kAllFilesFilter = QStringLiteral("All files (*)");
inline const QString kProposedName = QStringLiteral("teams.csv");

// What a file dialog for a team table is asked to show.
struct TableFileRequest
{
    enum class Kind { Import, Export, Base };
    Kind kind = Kind::Import;
    QString title;
    QStringList filters;    // Qt name filters, in the order offered
    QString selectedFilter; // the one of filters that shows the proposed file
    QString initialPath;    // the proposed file, in the folder to start in
};

// Import: the source (a table or a game file) used last in this session, else teams.csv in the
// game file's folder; tables, game files or any file.
TableFileRequest importRequest(const QString &gameFile, const QString &lastTable);
// Export: teams.csv in the game file's folder.
TableFileRequest exportRequest(const QString &gameFile);
// The base of an import from another game file (its untouched copy): game files or any file,
// from the other game file's folder.
TableFileRequest baseRequest(const QString &sourceFile);

// The teams the table holds from its last load, which is what the game file holds: a RELINK
// not yet saved is in the working copy only and is not among them.
QList<layout::Team> loadedTeams(const TeamTable &table);

// Writes the loaded teams to path as tables::formatCsv has them (the bytes of `zelmor-teams list
// --format csv` for the same game file), whole: the file is the old one or the new one, never a
// part (replaceFileWhole). Refused, with nothing written, when no table is loaded, and when path
// is the game file or one of the files the programs keep beside it (working copy, packed result,
// either lock). False with *error naming the file.
bool exportTeams(const TeamTable &table, const QString &gameFile, const QString &path,
                 QString *error);

// One field of one team in an import, as the preview checks it: the team and kNameColumn,
// kShortColumn or kSlotColumn.
using FieldKey = QPair<int, QString>;

// An import read and compared, ready for the preview and for startImport().
struct ImportPlan
{
    QString sourceFile;
    team_source::Kind sourceKind = team_source::Kind::Table;
    QString gameFile;
    // Every row of the source: a table's as tables::readChanges read them, another game file's
    // as tables::rowsFromGameFile gives them; with a base, only the fields that the other game
    // file changed from it and the working copy did not (tables::mergeFromBase).
    QList<tables::TeamChange> sourceRows;
    // Another game file's unpacked data, which a base is merged with (mergeWithBase()); empty
    // for a table and the grid.
    QByteArray sourceData;
    // The untouched copy chosen as the base of another game file (empty: none), and the fields
    // that both it and the working copy changed from it, to different values: each keeps the
    // working copy's value unless its row is taken.
    QString baseFile;
    QList<tables::FieldConflict> conflicts;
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
    // startImport() writes.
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
    // The working copy's bytes after startImport() wrote the changes; empty until then.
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
// (SourceTeamsReader read it): refused first, before anything is planned, when it does not hold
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
// Takes every change of the kinds of field that choice names, and of the conflicts those taken
// now (a conflict is taken only one by one): as if the source held no other kind.
bool chooseFields(ImportPlan *plan, const tables::FieldChoice &choice, QString *error);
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
// receives it, for SourceTeamsReader. False, with *error saying why, what to choose instead and
// that the rows are as they were; the plan is untouched.
bool readBase(const ImportPlan &plan, const QString &baseFile, team_source::Source *source,
              QString *error);
// With the base's unpacked data (SourceTeamsReader read it): refused when it does not hold teams
// like the game file's (team_source::checkHoldsTeams as a base); else the plan's rows become the
// fields that the other game file changed from the base and the working copy did not, and its
// conflicts those both changed differently (tables::mergeFromBase). Every change is taken, but of a
// kind of field that was left out wholly, and no conflict. False, with *error, and the plan
// untouched.
bool mergeWithBase(ImportPlan *plan, const QString &baseFile, const QByteArray &baseData,
                   QString *error);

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
// none is chosen.
QString baseNote(const ImportPlan &plan);

// Writes the plan's changes into the working copy and starts one Save cycle (pack, checked
// replacement, reload: WorkingCopy::startCopyBack, as SAVE does); the team selected now is the
// one the reload selects. Refused, with the working copy untouched, when it cannot be edited now
// or no longer holds plan->before (another program wrote to it). When the cycle cannot start,
// the changes are taken back out before it returns. plan->after receives the bytes written.
// False with *error.
bool startImport(WorkingCopy &copy, TeamTable &table, ImportPlan *plan, QString *error);

// After a Save cycle of an import that failed before the game file was replaced: restores the
// working copy to plan.before, provided it holds exactly plan.after (else it was changed by
// someone else, and is left alone). False, with *error saying what to do, when it was not
// restored.
bool takeBack(const WorkingCopy &copy, const ImportPlan &plan, QString *error);

// After a Save cycle of an import that failed (WorkingCopy::failed()): takes the changes back
// (takeBack()) and returns the one message that tells it: the fault (WorkingCopy::failureCause(),
// without the plain Save's word on the edits in the working copy), that nothing was imported and
// the game file is unchanged, and then either that the changes were taken back and the table
// may be imported again once the fault is fixed, or why they stay and what to do.
QString takeBackFailedImport(const WorkingCopy &copy, const ImportPlan &plan);

} // namespace team_import
} // namespace zelmor
