/*
 * Carries team changes between tables, other game files, the grid and the working copy, and tells
 * the user how each attempt ended. An import becomes a plan, passes through a preview, is written
 * to the working copy and is then copied back into the game file; restoring is the same path with
 * the untouched copy as its source. Reading a packed file runs in the background, so a plan or a
 * table's name is held until the reader reports. From the moment a copy back starts, the plan
 * stays in m_import until tellCopiedBack() or failureMessage() ends it. The functions in
 * team_edits do the file work without any window, and the session adds dialogs, reports and order.
 */
#include "team_edits_session.h"

#include "game_file.h"
#include "platform/file_replace.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "tables/table_merge.h"
#include "tables/team_lists.h"
#include "team_table.h"
#include "untouched_copy.h"
#include "window/import_preview_dialog.h"
#include "window/team_grid_dialog.h"
#include "window/window_status_bar.h"
#include "working_copy.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QWidget>

namespace zelmor {

namespace team_edits {

namespace {

using team_import::ImportPlan;

// The patches that turn `current` back into `target` (both of one size): one per run of
// differing bytes, so that nothing else of the file is written.
QList<layout::Patch> patchesBack(const QByteArray &current, const QByteArray &target)
{
    // The loop is bounded by target alone, so a shorter current would be read past its end: equal
    // size is a precondition. No differing byte gives an empty list.
    QList<layout::Patch> patches;
    for (qsizetype i = 0; i < target.size();) {
        if (current.at(i) == target.at(i)) {
            ++i;
            continue;
        }
        // Finds the end of the run, exclusive. With current "AXYD" and target "ABCD", i is 1 and
        // end stops at 3, so the patch is offset 1 with "BC", and the scan goes on at 3.
        qsizetype end = i;
        while (end < target.size() && current.at(end) != target.at(end))
            ++end;
        patches.append({qint32(i), target.mid(i, end - i)});
        i = end;
    }
    return patches;
}

// For use in the middle of a sentence, where the words for a kind of import start with a capital.
// The words must not be empty, since their first character is read.
QString theChangesLower(const ImportPlan &plan)
{
    QString words = team_import::wordsFor(plan.sourceKind).theChanges;
    words[0] = words.at(0).toLower();
    return words;
}

// Puts plan.before back into the working copy at path, which holds plan.after.
bool restore(const QString &path, const ImportPlan &plan, QString *error)
{
    // The patches are worked out from plan.after, not from the file, so the caller must know that
    // the file still holds those bytes. On other content they would restore scattered runs and
    // leave a mixture.
    QString why;
    if (layout::writePatches(path, patchesBack(plan.after, plan.before), &why))
        return true;
    *error = QStringLiteral("%1 could not be taken back out of the working copy: %2 Open the "
                            "game file again before you save; the game file itself is "
                            "unchanged.")
                 .arg(team_import::wordsFor(plan.sourceKind).theChanges, why);
    return false;
}

// True when writing to path would hit a file that the editor itself depends on. Names are not
// compared as text where the file exists, since a link or another spelling can lead to the same
// file.
bool isEditorFile(const QString &path, const QString &gameFile)
{
    const QString workingCopy = CompressionTool::outputPath(CompressionTool::Direction::Unpack,
                                                            QFileInfo(gameFile).absoluteFilePath());
    // Derived from the working copy's path, not the game file's: packing starts from the unpacked
    // file, so its result is named after that one.
    const QString packed =
        CompressionTool::outputPath(CompressionTool::Direction::Pack, workingCopy);
    const QFileInfo target(path);
    // The untouched copy and its record are the user's only way back: never written over.
    for (const QString &own :
         {gameFile, workingCopy, packed, game_file::lockPath(gameFile),
          game_file::lockPath(gameFile, game_file::LockKind::Batch),
          untouched_copy::keptPath(gameFile), untouched_copy::recordPath(gameFile)}) {
        if (own.isEmpty())
            continue;
        // The system says whether two names are one file. One of these that is not there now
        // (the packed result, a lock) is named by its folder, which the system tells, and its
        // name, without regard to case: Windows names one file so in any case, and elsewhere a
        // name that differs only in case from the editor's is no loss to refuse.
        const QFileInfo ownFile(own);
        // For a file that is not there, both conditions must hold. If the editor's name is
        // "a.lock" and absent, "A.LOCK" in the same folder is refused, while "a.lock" in another
        // folder is allowed.
        if (ownFile.exists()
                ? user_file::isSameFile(path, own)
                : user_file::isSameFile(target.absolutePath(), ownFile.absolutePath()) &&
                      target.fileName().compare(ownFile.fileName(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Writes a table of teams, csv, to path whole, or says why not and that nothing was written.
bool writeTable(const QString &gameFile, const QString &path, const QByteArray &csv, QString *error)
{
    // Asked before anything is opened for writing, so that a refused name leaves the file behind
    // it untouched.
    if (isEditorFile(path, gameFile)) {
        *error = QStringLiteral("%1 is the game file or one the editor keeps beside it; a table "
                                "of teams cannot go there. Nothing was written; choose another "
                                "name, such as %2.")
                     .arg(shownPath(path), kProposedName);
        return false;
    }
    QString why;
    ReplaceRefusal refusal = ReplaceRefusal::None;
    if (!replaceFileWhole(path, csv, &why, &refusal)) {
        // This general advice stands for a refusal that none of the cases below names; each of
        // them replaces it with the step that removes that cause.
        QString advice = QStringLiteral("choose another name or folder and export again");
        if (refusal == ReplaceRefusal::InUse)
            advice = QStringLiteral("close it in the spreadsheet (or the program that has it "
                                    "open), then export again");
        else if (refusal == ReplaceRefusal::NoRight)
            advice = QStringLiteral("choose a folder of your own, such as Documents");
        else if (refusal == ReplaceRefusal::ReadOnly)
            advice = QStringLiteral("make it writable or choose another name, then export again");
        else if (refusal == ReplaceRefusal::DiskFull)
            advice = QStringLiteral("free some space there or choose another disk, then export "
                                    "again");
        *error = QStringLiteral("The table of teams %1 could not be written: %2. Nothing was "
                                "written; %3.")
                     .arg(shownPath(path), why, advice);
        return false;
    }
    return true;
}

// True means refused, with the reason in error, so callers leave on true; the functions around it
// that return a bool use true for success.
bool refuseUnloaded(const TeamTable &table, QString *error)
{
    if (table.isLoaded())
        return false;
    *error = QStringLiteral("No game file is loaded. Open %1 first, then export its teams.")
                 .arg(game_file::kGameFileName);
    return true;
}

} // namespace

// Writes every loaded team as the table object holds it. The game file's path is needed just to
// keep the export from landing on the editor's own files.
bool exportTeams(const TeamTable &table, const QString &gameFile, const QString &path,
                 QString *error)
{
    if (refuseUnloaded(table, error))
        return false;
    return writeTable(gameFile, path, tables::formatCsv(team_import::loadedTeams(table)), error);
}

// Success does not imply that a file was written: with no row to write it returns true, *teams is
// 0 and path is left alone. Both counts are set before the write, so they are filled even if that
// fails, but not when no game file is loaded.
bool exportChanges(const QList<layout::Team> &baseTeams, const TeamTable &table,
                   const QString &gameFile, const QString &path, int *teams, int *unsaid,
                   QString *error)
{
    if (refuseUnloaded(table, error))
        return false;
    const tables::ChangesSince changes =
        tables::changesSince(baseTeams, team_import::loadedTeams(table));
    *teams = int(changes.rows.size());
    *unsaid = int(changes.unsaid.size());
    // A field that a table cannot express is counted in unsaid and makes no row by itself. One
    // emptied name and nothing else gives teams 0 and unsaid 1: no file, yet something for the
    // caller to tell.
    if (changes.rows.isEmpty())
        return true;
    return writeTable(gameFile, path, tables::formatChangesCsv(changes.rows), error);
}

// Shared by the import and the grid, whose wording differs: the kind picks what the change is
// measured from, what was not done and what to try next.
QString changedMeanwhile(const WorkingCopy &copy, team_import::ImportKind kind)
{
    const team_import::ImportWords words = team_import::wordsFor(kind);
    return QStringLiteral("The working copy %1 has changed since %2: another program wrote to "
                          "it. %3; open the game file again, then %4.")
        .arg(shownPath(copy.workingCopyPath()), words.since, words.nothingDone, words.retry);
}

// True means that the changes are in the working copy and the copy back has begun, not that the
// game file holds them. The end comes later, and until then the caller must keep the plan: its
// before and after bytes are what a failed import is undone with.
bool startImport(WorkingCopy &copy, TeamTable &table, ImportPlan *plan, QString *error)
{
    if (!copy.checkEditable(QStringLiteral("import"), error))
        return false;
    const QString path = copy.workingCopyPath();
    QByteArray now;
    if (!layout::readWorkingCopy(path, &now, error))
        return false;
    // The plan's rows were worked out against plan->before. If another program has written since,
    // they may rest on values that are gone, so the import stops before its first write.
    if (now != plan->before) {
        *error = changedMeanwhile(copy, plan->sourceKind);
        return false;
    }
    QList<tables::FieldChange> written;
    if (!tables::writeChanges(path, plan->rows, &written, error))
        return false;
    // What the file holds now, to know later that nobody else has written to it.
    if (!layout::readWorkingCopy(path, &plan->after, error)) {
        *error += QStringLiteral(" Open the game file again before you save; the game file "
                                 "itself is unchanged.");
        // No undo is tried here: restore() works from plan->after, which is just what could not be
        // read. The user is told to open the game file again instead.
        return false;
    }
    // If the copy back cannot even start, no later result will arrive to trigger an undo, so the
    // changes are taken out right here. Left in place, they would go into the game file with the
    // next save.
    if (!copy.startCopyBack(error)) {
        QString why;
        const team_import::ImportWords words = team_import::wordsFor(plan->sourceKind);
        *error += restore(path, *plan, &why)
                      ? QStringLiteral(" %1 were taken back out of the working copy; %2.")
                            .arg(words.theChanges, words.nothingDone.toLower())
                      : QLatin1Char(' ') + why;
        return false;
    }
    // Sets the same team again now that the bytes under it have changed. With no valid team
    // selected there is nothing to set again, and the index is not passed on.
    if (layout::isTeamIndex(table.selectedTeam()))
        table.setIndeks(table.selectedTeam());
    return true;
}

// The guarded form of restore(), for use after the copy back has run for a while: in that time
// another program may have written to the working copy.
bool takeBack(const WorkingCopy &copy, const ImportPlan &plan, QString *error)
{
    const QString path = copy.workingCopyPath();
    QByteArray now;
    QString why;
    // The undo goes ahead just when the file equals plan.after byte for byte. Patches laid over
    // someone else's bytes would destroy their change and still not give back plan.before.
    if (!layout::readWorkingCopy(path, &now, &why) || now != plan.after) {
        *error = QStringLiteral("The working copy %1 was changed by another program meanwhile, "
                                "so %2 were left in it. Open the game file again before you "
                                "save; the game file itself is unchanged.")
                     .arg(shownPath(path), theChangesLower(plan));
        return false;
    }
    return restore(path, plan, error);
}

// Builds the message for both outcomes: the cause of the failure is named whether or not the undo
// worked, and a failed undo adds its own reason.
QString takeBackFailedImport(const WorkingCopy &copy, const ImportPlan &plan)
{
    const QString cause = copy.failureCause();
    const team_import::ImportWords words = team_import::wordsFor(plan.sourceKind);
    QString why;
    if (!takeBack(copy, plan, &why))
        return QStringLiteral("%1. %2\n\n%3").arg(words.nothingDone, cause, why);
    // Earlier edits survive because plan.before is the working copy as it was just before this
    // import, unsaved edits included, and not the content of the game file.
    return QStringLiteral("%1. %2\n\nThe game file is unchanged, and %3 were taken back out of "
                          "the working copy (edits made here before stay in it). Once this is "
                          "fixed, %4.")
        .arg(words.nothingDone, cause, theChangesLower(plan), words.again);
}

} // namespace team_edits

TeamEditsSession::TeamEditsSession(WorkingCopy &copy, TeamTable &table, const QString &toolPath,
                                   QWidget *window, Reporter report, StatusLine status,
                                   TeamFilePicker pickFile, ImportConfirmation confirmImport)
    : m_copy(copy), m_table(table), m_toolPath(toolPath), m_window(window),
      m_report(std::move(report)), m_status(std::move(status)), m_pickFile(std::move(pickFile)),
      m_confirmImport(std::move(confirmImport)), m_sourceReader(toolPath), m_baseReader(toolPath)
{
    // An empty picker or confirmation is replaced once, here, so the rest of the class calls both
    // without testing them. A caller that passes its own can run the session without any dialog.
    if (!m_pickFile) {
        m_pickFile = [this](const TeamFileRequest &request) {
            return pickTeamFileWithDialog(m_window, request);
        };
    }
    if (!m_confirmImport) {
        m_confirmImport =
            [this](const team_import::ImportPlan &plan) -> std::optional<team_import::ImportPlan> {
            // The base is chosen through the same picker as the source.
            ImportPreviewDialog preview(plan, m_window, m_toolPath, m_pickFile);
            // exec() runs its own event loop, so other events are handled while the preview is up.
            // Cancel, Escape and a close from outside all end as nullopt.
            if (preview.exec() != QDialog::Accepted)
                return std::nullopt;
            // plan() returns a reference into the dialog, which dies at the end of this function;
            // the optional takes its own copy first.
            return preview.plan();
        };
    }
    // Each reader has its own slot because the two can serve one import in turn: first the source,
    // then the untouched copy as its base.
    connect(&m_sourceReader, &GameFileTeamsReader::finished, this, &TeamEditsSession::onSourceRead);
    connect(&m_baseReader, &GameFileTeamsReader::finished, this, &TeamEditsSession::onBaseRead);
}

// The common gate of importing and restoring. It reports the reason itself, so callers just return
// on false.
bool TeamEditsSession::mayImport()
{
    if (refuseWhileReading(QStringLiteral("import")))
        return false;
    QString error;
    if (m_copy.checkEditable(QStringLiteral("import"), &error))
        return true;
    m_report(error);
    return false;
}

void TeamEditsSession::importTeams()
{
    if (!mayImport())
        return;
    const QString source = m_pickFile(importRequest(m_copy.fileName(), m_lastSource));
    m_window->activateWindow();
    if (!source.isEmpty())
        importTeams(source);
}

void TeamEditsSession::importTeams(const QString &sourceFile)
{
    // Asked again although importTeams() has asked: the picker's event loop ran in between, and
    // this overload can also be called directly with a file.
    if (!mayImport())
        return;
    QString error;
    // Taken from itself, the game file changes in nothing: said at once, nothing read.
    if (user_file::isSameFile(sourceFile, m_copy.fileName())) {
        showStatus(QStringLiteral("Nothing to import: %1 is the game file open here; it was left "
                                  "untouched."),
                   QFileInfo(sourceFile).fileName());
        return;
    }
    team_source::Source source;
    if (!team_import::readSource(sourceFile, m_copy, &source, &error)) {
        m_report(error);
        return;
    }
    // Remembered once the file has been accepted as a source, so that a refused one is not
    // proposed by the next import dialog. Planning can still fail afterwards, and the file is then
    // proposed again.
    m_lastSource = sourceFile;
    // Cleared on every import: after an earlier restore the flag would still be set, and
    // onSourceRead() would show this import as a restore, with all its rows unchecked.
    m_restoreRead = false;
    // A game file must be unpacked first, which runs in the background and goes on in
    // onSourceRead(). A table is planned at once, below.
    if (source.kind == team_source::Kind::GameFile) {
        if (!m_sourceReader.start(source, &error)) {
            m_report(error + team_source::nothingWritten(m_copy.fileName()));
            return;
        }
        // Sent after the read has started and matched by the false in onSourceRead(); a refused
        // start sends neither.
        emit readingChanged(true);
        return;
    }
    team_import::ImportPlan plan;
    if (!team_import::planTable(source, m_copy, m_table, &plan, &error)) {
        m_report(error);
        return;
    }
    previewWithKeptBase(std::move(plan));
}

// An empty result means that a copy is kept. The action completes the sentence: "restore" gives
// "there is nothing to restore from".
QString TeamEditsSession::noKeptCopy(const QString &action) const
{
    if (untouched_copy::isKept(m_copy.fileName()))
        return QString();
    return QStringLiteral("No untouched copy of %1 is kept yet, so there is nothing to %2 from. "
                          "One is kept before the first SAVE, Import or Apply replaces the game "
                          "file.")
        .arg(shownPath(m_copy.fileName()), action);
}

// Sets both actions from the same facts: whether a file is loaded, whether a copy is kept and
// whether editing is allowed now.
void TeamEditsSession::showKeptCopyActions(bool editable, QAction *exportChanges,
                                           QAction *restore) const
{
    const QString kept =
        m_copy.hasLoadedFile() ? untouched_copy::kept(m_copy.fileName()) : QString();
    // Needs both conditions, while the tooltips below ignore editable: an action that is disabled
    // for the moment still explains what it does.
    exportChanges->setEnabled(editable && !kept.isEmpty());
    restore->setEnabled(editable && !kept.isEmpty());
    if (!m_copy.hasLoadedFile()) {
        exportChanges->setToolTip(QString());
        restore->setToolTip(QString());
    } else if (kept.isEmpty()) {
        const QString none =
            QStringLiteral("No untouched copy of %1 is kept yet: one is kept before the first "
                           "SAVE, Import or Apply replaces it.")
                .arg(QFileInfo(m_copy.fileName()).fileName());
        exportChanges->setToolTip(none);
        restore->setToolTip(none);
    } else {
        // The date shown is the kept file's own modification time, read from the disk at each
        // call.
        const QString when =
            QFileInfo(kept).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        exportChanges->setToolTip(
            QStringLiteral("Only what changed since the untouched copy kept on %1: the teams that "
                           "differ from it, with the fields that differ; other cells are empty.")
                .arg(when));
        restore->setToolTip(
            QStringLiteral("Every field that differs from the untouched copy kept on %1, "
                           "unchecked: check what to put back.")
                .arg(when));
    }
}

// Restoring is an import whose source is the kept untouched copy. m_lastSource is left alone, so
// the next import dialog does not propose that copy.
void TeamEditsSession::restoreTeams()
{
    if (!mayImport())
        return;
    const QString why = noKeptCopy(QStringLiteral("restore"));
    if (!why.isEmpty()) {
        m_report(why);
        return;
    }
    const QString kept = untouched_copy::kept(m_copy.fileName());
    team_source::Source source;
    QString error;
    if (!team_import::readSource(kept, m_copy, &source, &error)) {
        m_report(error);
        return;
    }
    if (!m_sourceReader.start(source, &error)) {
        m_report(error + team_source::nothingWritten(m_copy.fileName()));
        return;
    }
    // Set after the start succeeded; onSourceRead() reads it to choose the preview with nothing
    // checked.
    m_restoreRead = true;
    emit readingChanged(true);
}

// Either previews the plan now or parks it in m_waitingImport until the kept copy is read. The
// kept copy as base separates what the source changed from what the user changed.
void TeamEditsSession::previewWithKeptBase(team_import::ImportPlan plan)
{
    const QString kept = untouched_copy::kept(plan.gameFile);
    // Nothing to choose from, or nothing to take a base from: the plain comparison.
    if (plan.offeredChanges.isEmpty() || kept.isEmpty() ||
        user_file::isSameFile(kept, plan.sourceFile)) {
        // A source that is the kept copy itself differs from that base in nothing, so merging with
        // it would leave nothing to offer.
        previewImport(std::move(plan));
        return;
    }
    team_source::Source base;
    QString error;
    // A base that cannot be read does not stop the import. The plan goes on with every difference,
    // and the preview shows the reason.
    if (!team_import::readBase(plan, kept, &base, &error) || !m_baseReader.start(base, &error)) {
        // The error may come from either call, and may already end with this sentence; the test
        // keeps it from being said twice.
        if (!error.endsWith(team_import::kRowsAsTheyWere))
            error += team_import::kRowsAsTheyWere;
        plan.keptBaseProblem = error;
        previewImport(std::move(plan));
        return;
    }
    // Besides keeping the plan, this marks whose read it is: onBaseRead() takes a filled
    // m_waitingImport to mean an import, and an empty one an export of changes.
    m_waitingImport = std::move(plan);
    emit readingChanged(true);
}

// Ends a read of the kept copy for either of its two users: an import waiting for its base, or an
// export of changes waiting for something to compare with.
void TeamEditsSession::onBaseRead(bool ok, const QByteArray &unpacked, const QString &error)
{
    emit readingChanged(false);
    const QString kept = m_baseReader.sourceFile();
    if (m_waitingImport) {
        team_import::ImportPlan plan = std::move(*m_waitingImport);
        // Emptied before the preview opens. Otherwise the next base read, for an export of
        // changes, would be taken for this import's.
        m_waitingImport.reset();
        QString why = error;
        if (!ok)
            why += team_import::kRowsAsTheyWere;
        // mergeWithBase() is not reached when the read failed, so why then still holds the
        // reader's error. Either failure goes into the plan, and the preview opens all the same.
        if (!ok || !team_import::mergeWithBase(&plan, kept, unpacked, &why))
            plan.keptBaseProblem = why;
        previewImport(std::move(plan));
        return;
    }
    // Taken out and cleared first, so that none of the returns below leaves an old target behind.
    const QString table = m_changesTable;
    m_changesTable.clear();
    QString why;
    if (!ok) {
        m_report(error + QStringLiteral(" Nothing was written."));
        return;
    }
    // The working copy is read here for its size, against which the unpacked copy is checked
    // before its teams are read.
    QByteArray held;
    if (!layout::readWorkingCopy(m_copy.workingCopyPath(), &held, &why) ||
        !team_source::checkHoldsTeams(kept, unpacked, held.size(), m_copy.fileName(), &why,
                                      team_source::NamedAs::Base)) {
        m_report(why + QStringLiteral(" Nothing was written."));
        return;
    }
    int teams = 0;
    int unsaid = 0;
    if (!team_edits::exportChanges(layout::readTeams(unpacked), m_table, m_copy.fileName(), table,
                                   &teams, &unsaid, &why)) {
        m_report(why);
        return;
    }
    // A name or short name emptied since the copy is a change that an empty cell cannot carry:
    // said, so that nobody takes the patch for the whole of what changed.
    if (unsaid > 0)
        m_report(QStringLiteral("%1 emptied since the untouched copy cannot be said in a table (an "
                                "empty cell keeps the value), so the exported changes leave %2 "
                                "out.")
                     .arg(counted(unsaid, QStringLiteral("field")),
                          unsaid == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    // Can follow the report above: with one emptied field and no other change, the user hears both
    // that it cannot be said and that no table was written.
    if (teams == 0) {
        showStatus(QStringLiteral("Nothing to export: no team changed since the untouched copy; "
                                  "%1 was not written."),
                   QFileInfo(table).fileName());
        return;
    }
    // The table just written is proposed by the next import dialog.
    m_lastSource = table;
    showStatus(
        keepingName(QStringLiteral("Exported the %1 changed since the untouched copy to %2."),
                    NameAt::Second, counted(teams, QStringLiteral("team"))),
        QFileInfo(table).fileName());
}

// Ends the read of a source, for an import from another game file and for a restore alike. A
// failed read or plan is reported before anything has been written.
void TeamEditsSession::onSourceRead(bool ok, const QByteArray &unpacked, const QString &error)
{
    emit readingChanged(false);
    if (!ok) {
        m_report(error + team_source::nothingWritten(m_copy.fileName()));
        return;
    }
    team_import::ImportPlan plan;
    QString why;
    if (!team_import::planGameFile(m_sourceReader.sourceFile(), unpacked, m_copy, m_table, &plan,
                                   &why)) {
        m_report(why);
        return;
    }
    // A restore skips the kept base, since the kept copy is already its source.
    if (m_restoreRead)
        previewImport(std::move(plan), true);
    else
        previewWithKeptBase(std::move(plan));
}

// The last step before anything is written: it leaves early when there is nothing to offer, when
// the user cancels or when no row is chosen.
void TeamEditsSession::previewImport(team_import::ImportPlan plan, bool restore)
{
    // With a base, the preview opens even when nothing of it is to be taken: its conflicts, or
    // dropping the base, may still be.
    if (plan.baseFile.isEmpty() && plan.offeredChanges.isEmpty()) {
        if (restore)
            showStatus(QStringLiteral("Nothing to restore: the game file holds every value of the "
                                      "untouched copy %1."),
                       team_import::shownSource(plan));
        else
            showStatus(
                QStringLiteral("Nothing to import: the game file already holds every value of %1."),
                team_import::shownSource(plan));
        return;
    }
    QString error;
    // The user checks what to put back: nothing of the user's own work goes by default.
    if (restore && !team_import::takeRows(&plan, {}, &error)) {
        // takeRows() with an empty list unchecks every row; if that is refused, the preview must
        // not open with rows checked.
        m_report(error);
        return;
    }
    // Blocks until the user has decided. The plan that comes back, not the one passed in, is what
    // gets written: its base and its rows may have changed.
    std::optional<team_import::ImportPlan> chosen = m_confirmImport(plan);
    m_window->activateWindow();
    if (!chosen) {
        showStatus(restore ? QStringLiteral("Restore cancelled; nothing was changed.")
                           : QStringLiteral("Import cancelled; nothing was changed."));
        return;
    }
    // The preview's Apply waits for a checked row; another confirmation may still choose none.
    if (chosen->changes.isEmpty()) {
        showStatus(restore ? QStringLiteral("Nothing restored: no row was checked; nothing was "
                                            "changed.")
                           : QStringLiteral("Nothing imported: no kind of field was chosen; "
                                            "nothing was changed."));
        return;
    }
    // start() sets m_importRestores to false on success, so the flag has to be set after it. Set
    // before, a restore would be announced as an import.
    if (start(std::move(*chosen)))
        m_importRestores = restore;
}

// The single way into the working copy for tables, game files, restores and the grid. The plan
// goes into m_import once the copy back has begun; that is how the later result is known to belong
// to it.
bool TeamEditsSession::start(team_import::ImportPlan plan)
{
    QString error;
    if (!team_edits::startImport(m_copy, m_table, &plan, &error)) {
        m_report(error);
        // Sent on failure too, because the attempt may have got as far as writing to the working
        // copy.
        emit stateChanged();
        return false;
    }
    m_importRestores = false;
    m_import = std::move(plan);
    emit stateChanged();
    return true;
}

// True means refused and already reported. The action is put into the message: "export" gives
// "then export again".
bool TeamEditsSession::refuseWhileReading(const QString &action)
{
    if (m_baseReader.isRunning()) {
        m_report(QStringLiteral("The untouched copy %1 is being read; wait until that has "
                                "finished, then %2 again.")
                     .arg(shownPath(m_baseReader.sourceFile()), action));
        return true;
    }
    if (!m_sourceReader.isRunning())
        return false;
    m_report(QStringLiteral("The teams of %1 are being read for an import; wait until that has "
                            "finished, then %2 again.")
                 .arg(shownPath(m_sourceReader.sourceFile()), action));
    return true;
}

// Asks for less than mayImport(): a loaded file is enough, since an export does not write to the
// working copy.
bool TeamEditsSession::mayExport()
{
    if (refuseWhileReading(QStringLiteral("export")))
        return false;
    if (m_copy.hasLoadedFile())
        return true;
    QString error;
    // Called for its text: with no file loaded, it supplies the reason that is reported.
    m_copy.checkEditable(QStringLiteral("export"), &error);
    m_report(error);
    return false;
}

// Needs no background read, as all the values are in the loaded table, so the export is finished
// when this returns.
void TeamEditsSession::exportTeams()
{
    if (!mayExport())
        return;
    QString error;
    const QString table = m_pickFile(exportRequest(m_copy.fileName()));
    m_window->activateWindow();
    if (table.isEmpty())
        return;
    if (!team_edits::exportTeams(m_table, m_copy.fileName(), table, &error)) {
        m_report(error);
        return;
    }
    m_lastSource = table;
    showStatus(keepingName(QStringLiteral("Exported %1 to %2."), NameAt::Second,
                           counted(m_table.count(), QStringLiteral("team"))),
               QFileInfo(table).fileName());
}

// Asks for the target first and reads the kept copy afterwards. The table is compared and written
// in onBaseRead(), so nothing exists at the chosen path when this returns.
void TeamEditsSession::exportChanges()
{
    if (!mayExport())
        return;
    QString error;
    const QString why = noKeptCopy(QStringLiteral("compare"));
    if (!why.isEmpty()) {
        m_report(why);
        return;
    }
    const QString table = m_pickFile(exportChangesRequest(m_copy.fileName()));
    m_window->activateWindow();
    if (table.isEmpty())
        return;
    team_source::Source base;
    const QString kept = untouched_copy::kept(m_copy.fileName());
    if (!team_source::readSource(kept, &base, &error, team_source::NamedAs::Base) ||
        !m_baseReader.start(base, &error)) {
        m_report(error + QStringLiteral(" Nothing was written."));
        return;
    }
    // Kept for onBaseRead(), which gets the unpacked bytes but not the name of the table to write.
    m_changesTable = table;
    emit readingChanged(true);
}

// Opens the grid without waiting for it. Its edits come back through applyGridEdits(), and the end
// of the save through saveEnded().
void TeamEditsSession::editTeams()
{
    if (refuseWhileReading(QStringLiteral("edit the teams")))
        return;
    QString error;
    // A plan of no rows reads the working copy, and finds what it holds unsaved (a RELINK).
    team_import::ImportPlan current;
    if (!team_import::planEdits({}, m_copy, m_table, &current, &error)) {
        m_report(error);
        return;
    }
    // The grid's edits are worked out against the bytes it shows: Apply compares with them.
    auto *dialog = new TeamGridDialog(
        current.before, team_import::unsavedNote(current),
        [this, shown = current.before](const QList<tables::TeamChange> &rows) {
            // shown is the lambda's own copy of the bytes, so it stays valid after current is gone
            // and does not follow later changes to the file.
            return applyGridEdits(rows, shown);
        },
        m_window);
    // The dialog deletes itself when closed, so m_grid is tested before each use elsewhere.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_grid = dialog;
    dialog->open();
    // The grid opens at once; its marks of the untouched copy follow once that is read.
    dialog->readKeptCopy(untouched_copy::kept(m_copy.fileName()), m_copy.fileName(), m_toolPath);
}

// False means that the edits were refused and the reason reported. True means either that the copy
// back has begun, or that there was nothing to save and the grid has been told so.
bool TeamEditsSession::applyGridEdits(const QList<tables::TeamChange> &rows,
                                      const QByteArray &shown)
{
    QString error;
    team_import::ImportPlan plan;
    if (!team_import::planEdits(rows, m_copy, m_table, &plan, &error)) {
        m_report(error);
        return false;
    }
    // The plan has just read the file afresh, so this compares it with what the grid displayed. A
    // difference means that the user edited values which no longer stand there.
    if (plan.before != shown) {
        m_report(team_edits::changedMeanwhile(m_copy, plan.sourceKind));
        return false;
    }
    if (plan.changes.isEmpty()) {
        showStatus(QStringLiteral("Nothing to save: the game file already holds every value of "
                                  "the grid."));
        // With no changes no copy back starts, so tellCopiedBack() will not come to close the
        // grid; it is told here.
        if (m_grid)
            m_grid->saveEnded(true, QString());
        return true;
    }
    return start(std::move(plan));
}

// To be called when a copy back has succeeded. False means that no import was under way and the
// caller has to announce the result itself.
bool TeamEditsSession::tellCopiedBack()
{
    if (!m_import)
        return false;
    // Both values are read before the reset below, which destroys the plan they come from. Teams
    // are counted, not fields: a name and a slot changed in one team count as one.
    const int teams = tables::countChanges(m_import->changes).teamCount;
    const bool grid = m_import->sourceKind == team_import::ImportKind::Grid;
    m_import.reset();
    // The game file holds the grid's edits now: the grid closes.
    if (grid && m_grid)
        m_grid->saveEnded(true, QString());
    showStatus(keepingName(grid ? QStringLiteral("Saved: %1 changed; %2 was replaced.")
                           : m_importRestores
                               ? QStringLiteral("Restored: %1 changed; %2 was "
                                                "replaced.")
                               : QStringLiteral("Imported: %1 changed; %2 was replaced."),
                           NameAt::Second, counted(teams, QStringLiteral("team"))),
               QFileInfo(m_copy.fileName()).fileName());
    return true;
}

// To be called when a copy back has failed. Without an import the message passes through
// unchanged; with one, the changes are undone and the message is replaced.
QString TeamEditsSession::failureMessage(const QString &message)
{
    if (!m_import)
        return message;
    // The game file was not replaced. Left in the working copy, the table's changes would go
    // into the game file with the next SAVE of one team, whose old name the fields show.
    const QString shown = team_edits::takeBackFailedImport(m_copy, *m_import);
    const bool grid = m_import->sourceKind == team_import::ImportKind::Grid;
    // Reset after the undo, which needs the plan's bytes, and so that a later copy back is not
    // taken for this import.
    m_import.reset();
    // The grid keeps every edit; it says why its Apply did not go through.
    if (grid && m_grid)
        m_grid->saveEnded(false, QStringLiteral("Nothing was saved: %1 Apply again once this is "
                                                "fixed, or cancel.")
                                     .arg(m_copy.failureCause()));
    return shown;
}

// Both readers are told to end before either result is judged, so a failure of the first does not
// leave the second running.
bool TeamEditsSession::abandon(QString *error)
{
    QString base;
    const bool baseEnded = m_baseReader.abandon(0, &base);
    const bool sourceEnded = m_sourceReader.abandon(0, error);
    // If both fail, error holds the source reader's reason, a space and then the base reader's; if
    // just the base fails, it holds that one alone.
    if (!baseEnded)
        *error = sourceEnded ? base : *error + QLatin1Char(' ') + base;
    return baseEnded && sourceEnded;
}

void TeamEditsSession::showStatus(const QString &pattern, const QString &name)
{
    // The name is handed over apart from its pattern, so that the status line can decide how to
    // fit a long file name into the text.
    m_status(pattern, name);
}

} // namespace zelmor
