#pragma once

#include "game_file_teams_reader.h"
#include "tables/team_import.h"
#include "window/file_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace zelmor {

class TeamGridDialog;
class TeamTable;
class WorkingCopy;

// The window's writing of teams from a table, another game file or the grid: the steps that
// drive the working copy and the table, as SAVE does.
namespace team_edits {

// Writes the loaded teams (team_import::loadedTeams) to path as tables::formatCsv has them (the
// bytes of `zelmor-teams list --format csv` for the same game file), whole: the file is the old
// one or the new one, never a part (replaceFileWhole). Refused, with nothing written, when no
// table is loaded, and when path is the game file or one of the files the programs keep beside
// it (working copy, packed result, either lock). False with *error naming the file.
bool exportTeams(const TeamTable &table, const QString &gameFile, const QString &path,
                 QString *error);

// Writes the patch of what the loaded teams (team_import::loadedTeams) changed since baseTeams
// (the untouched copy's) to path, as tables::changesSince and tables::formatChangesCsv give it (the
// bytes of `zelmor-teams list --changed-since` for the same files), whole and refused as
// exportTeams() is. *teams receives the number of teams that changed (none: nothing is written,
// and true), *unsaid the number of fields emptied since, which no table can say. False with
// *error naming the file.
bool exportChanges(const QList<layout::Team> &baseTeams, const TeamTable &table,
                   const QString &gameFile, const QString &path, int *teams, int *unsaid,
                   QString *error);

// Writes the plan's changes into the working copy and starts one Save cycle (pack, checked
// replacement, reload: WorkingCopy::startCopyBack, as SAVE does); the team selected now is the
// one the reload selects. Refused, with the working copy untouched, when it cannot be edited now
// or no longer holds plan->before (another program wrote to it). When the cycle cannot start,
// the changes are taken back out before it returns. plan->after receives the bytes written.
// False with *error.
bool startImport(WorkingCopy &copy, TeamTable &table, team_import::ImportPlan *plan,
                 QString *error);
// The refusal of an import of `kind` whose working copy another program wrote to since it was
// read (for the grid: since the grid was opened): nothing was written.
QString changedMeanwhile(const WorkingCopy &copy, team_import::ImportKind kind);

// After a Save cycle of an import that failed before the game file was replaced: restores the
// working copy to plan.before, provided it holds exactly plan.after (else it was changed by
// someone else, and is left alone). False, with *error saying what to do, when it was not
// restored.
bool takeBack(const WorkingCopy &copy, const team_import::ImportPlan &plan, QString *error);

// After a Save cycle of an import that failed (WorkingCopy::failed()): takes the changes back
// (takeBack()) and returns the one message that tells it: the fault (WorkingCopy::failureCause(),
// without the plain Save's word on the edits in the working copy), that nothing was imported and
// the game file is unchanged, and then either that the changes were taken back and the table
// may be imported again once the fault is fixed, or why they stay and what to do.
QString takeBackFailedImport(const WorkingCopy &copy, const team_import::ImportPlan &plan);

} // namespace team_edits

// The window's side of Import, Export and the grid of teams ("Edit Teams..."): asks for the
// file, reads the source (another game file's teams without blocking), shows the preview or the
// grid, writes through the working copy and saves, and takes the changes back when that Save
// fails. Refusals go to the window's reporter, outcomes to its status line. The window keeps
// the form's own handlers (SAVE, RELINK, the selection) and hands these over.
class TeamEditsSession : public QObject
{
    Q_OBJECT

public:
    using Reporter = std::function<void(const QString &message)>;
    // The window's status line: pattern with the place-holder %1 for name (showStatusMessage).
    using StatusLine = std::function<void(const QString &pattern, const QString &name)>;
    // Asks for the source to import from (a table or a game file), the table to export to or an
    // import's base; empty when cancelled.
    using TeamFilePicker = std::function<QString(const TeamFileRequest &request)>;
    // Shows the preview of an import: the import as the user applies it (its base, the rows
    // checked), nothing when cancelled.
    using ImportConfirmation =
        std::function<std::optional<team_import::ImportPlan>(const team_import::ImportPlan &plan)>;

    // window: the parent of the dialogs, which gets the keyboard back after each. pickFile:
    // empty: an open or save dialog. confirmImport: empty: ImportPreviewDialog.
    TeamEditsSession(WorkingCopy &copy, TeamTable &table, const QString &toolPath, QWidget *window,
                     Reporter report, StatusLine status, TeamFilePicker pickFile,
                     ImportConfirmation confirmImport);

    // The team list's "Import Teams...", for a source asked for or at sourceFile (a dropped
    // table); "Export Teams..."; "Edit Teams..." (MainWindow's of the same names).
    void importTeams();
    void importTeams(const QString &sourceFile);
    void exportTeams();
    void editTeams();
    // The team list's "Export Only What Changed Since the Untouched Copy...": asks for the table,
    // reads the untouched copy kept for the game file (untouched_copy::kept) without blocking, and
    // writes only the teams that differ from it (team_edits::exportChanges).
    void exportChanges();
    // The team list's "Restore Teams...": the preview with the untouched copy kept for the game
    // file as the source, read without blocking: every field that differs from it, each row
    // unchecked, so that the user checks what to put back. Refused, with the reason, when none is
    // kept.
    void restoreTeams();
    // Enables what compares with the untouched copy ("Export Only What Changed Since the Untouched
    // Copy..." and "Restore Teams...") when the other actions are (editable) and a copy is kept for
    // the open game file, each with a tool tip that says what it does or why it waits.
    void showKeptCopyActions(bool editable, QAction *exportChanges, QAction *restore) const;

    // Whether another game file's teams, or an untouched copy's, are being read for an import or
    // an export.
    bool isReadingSource() const { return m_sourceReader.isRunning() || m_baseReader.isRunning(); }
    // While another game file's teams are being read: reports that the user should wait before
    // trying to `action` again, and returns true.
    bool refuseWhileReading(const QString &action);

    // The working copy's Save cycle ended. When it was an import's or the grid's: says so in the
    // status line and returns true; false leaves a plain SAVE's message to the window.
    bool tellCopiedBack();
    // The working copy failed with message: what to report, an import's changes taken back first.
    QString failureMessage(const QString &message);
    // The window closes: a read of another game file's teams under way is ended (abandon()).
    bool abandon(QString *error);

signals:
    // A read of another game file's teams started or ended.
    void readingChanged(bool reading);
    // What the window enables may have changed (a Save cycle started, or was refused).
    void stateChanged();

private:
    // Whether an import may begin now; else the refusal is reported.
    bool mayImport();
    // Whether an export may begin now (a game file loaded, nothing being read); else the refusal
    // is reported.
    bool mayExport();
    void onSourceRead(bool ok, const QByteArray &unpacked, const QString &error);
    // A planned import from a table or another game file: with the untouched copy kept for the
    // game file as its base, read first without blocking, when there is one and the source is
    // not that copy; then the preview.
    void previewWithKeptBase(team_import::ImportPlan plan);
    void onBaseRead(bool ok, const QByteArray &unpacked, const QString &error);
    // Why nothing can be restored or exported since the untouched copy, for action: none is kept
    // for the open game file. Empty when one is.
    QString noKeptCopy(const QString &action) const;
    // The grid's Apply: plans its rows as an import and starts the Save cycle; false, reported,
    // when that cannot start, or when the working copy no longer holds `shown`, the bytes the
    // grid was opened on (another program wrote to it).
    bool applyGridEdits(const QList<tables::TeamChange> &rows, const QByteArray &shown);
    // Previews a planned import and, applied, starts it. restore: the source is the untouched
    // copy, and every row starts unchecked.
    void previewImport(team_import::ImportPlan plan, bool restore = false);
    // Writes a plan and starts its Save cycle; false, reported, when that cannot start.
    bool start(team_import::ImportPlan plan);
    void showStatus(const QString &pattern, const QString &name = QString());

    WorkingCopy &m_copy;
    TeamTable &m_table;
    QString m_toolPath;
    QWidget *m_window;
    Reporter m_report;
    StatusLine m_status;
    TeamFilePicker m_pickFile;
    ImportConfirmation m_confirmImport;
    // The source imported from or the table exported to last, which the next import proposes.
    QString m_lastSource;
    // Reads another game file's teams for an import.
    GameFileTeamsReader m_sourceReader;
    // An import whose Save cycle is under way: what a failure of it takes back out.
    std::optional<team_import::ImportPlan> m_import;
    // Whether the source being read, or the import under way, is a restore from the untouched
    // copy.
    bool m_restoreRead = false;
    bool m_importRestores = false;
    // Reads the untouched copy kept for the game file: the base of an import (m_waitingImport,
    // previewed once it is read) or of an export of changes only (to m_changesTable).
    GameFileTeamsReader m_baseReader;
    std::optional<team_import::ImportPlan> m_waitingImport;
    QString m_changesTable;
    // The grid of teams while it is open: its Apply's Save ends there (closes it, or gives it
    // its controls back).
    QPointer<TeamGridDialog> m_grid;
};

} // namespace zelmor
