#pragma once

#include "team_changes.h"
#include "team_data_layout.h"
#include "team_source.h"
#include "team_tables.h"

#include <QByteArray>
#include <QList>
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
    enum class Kind { Import, Export };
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

// An import read and compared, ready for the preview and for startImport().
struct ImportPlan
{
    QString sourceFile;
    team_source::Kind sourceKind = team_source::Kind::Table;
    QString gameFile;
    // Every row of the source: a table's as tables::readChanges read them, another game file's
    // as tables::rowsFromGameFile gives them.
    QList<tables::TeamChange> sourceRows;
    // The kinds of field that the source changes in the working copy (the choice offered), and
    // those taken (chooseFields()).
    tables::FieldChoice offered;
    tables::FieldChoice choice;
    // The source's rows limited to the kinds of field taken (tables::onlyFields): what
    // startImport() writes.
    QList<tables::TeamChange> rows;
    // What the rows change in the working copy: empty when it holds every value already, or
    // when no kind of field that the source changes is taken.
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

// Takes only the kinds of field that choice names from the plan's source: its rows, changes and
// unsaved edits follow, as if the source held no other. False, with *error, when the plan's
// working copy bytes cannot be compared (not when planned by the functions above).
bool chooseFields(ImportPlan *plan, const tables::FieldChoice &choice, QString *error);

// One line of the preview: texts as they are shown, control characters made visible (\xHH) and
// names in quotes, so that a change of spaces shows.
struct PreviewRow
{
    QString team; // the team's number
    QString teamName;
    QString field; // "name", "short name" or "slot"
    QString before;
    QString after;
};
QList<PreviewRow> previewRows(const QList<tables::FieldChange> &changes);

// What the preview says above its rows: the source, the game file and the count of changes and
// teams shown, and the kinds of field the source changes that are left out.
QString previewSummary(const ImportPlan &plan);
// The source as messages name it: a table by its file name; another game file by its whole path,
// since it is mostly named as the open one is.
QString shownSource(const ImportPlan &plan);
// What the preview says of plan.unsaved; empty when there is nothing.
QString unsavedNote(const ImportPlan &plan);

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
