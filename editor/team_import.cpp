/*
 * Moves team data between table files and the open game file. An import runs in stages around one
 * ImportPlan: readImport fills it and writes nothing, previewSummary, previewRows and unsavedNote
 * turn it into text, and startImport writes its rows into the working copy and calls
 * startCopyBack. The plan keeps the working copy's bytes from before and after the write: the
 * first tell startImport whether the plan still fits, and both let takeBack undo the write, so the
 * same plan must be kept until the import has ended. An export goes from the loaded table to a
 * file.
 */
#include "team_import.h"

#include "file_replace.h"
#include "game_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "team_lists.h"
#include "team_table.h"
#include "working_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zelmor::team_import {

namespace {

QString folderFile(const QString &gameFile, const QString &name)
{
    return QFileInfo(gameFile).dir().filePath(name);
}

// The patches that turn `current` back into `target` (both of one size): one per run of
// differing bytes, so that nothing else of the file is written.
QList<layout::Patch> patchesBack(const QByteArray &current, const QByteArray &target)
{
    QList<layout::Patch> patches;
    // For current "ABCD" and target "AXYD" the scan skips A, takes "XY" at offset 1 as one patch
    // and goes on at D. Equal contents give an empty list.
    for (qsizetype i = 0; i < target.size();) {
        if (current.at(i) == target.at(i)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < target.size() && current.at(end) != target.at(end))
            ++end;
        patches.append({qint32(i), target.mid(i, end - i)});
        i = end;
    }
    return patches;
}

// Puts plan.before back into the working copy at path, which holds plan.after.
bool restore(const QString &path, const ImportPlan &plan, QString *error)
{
    // Raw bytes go back rather than names as text: namePatch zeroes the record up to byte 67, and
    // what stood there behind the old name's zero byte is known only to plan.before.
    QString why;
    if (layout::writePatches(path, patchesBack(plan.after, plan.before), &why))
        return true;
    *error = QStringLiteral("The table's changes could not be taken back out of the working "
                            "copy: %1 Open the game file again before you save; the game file "
                            "itself is unchanged.")
                 .arg(why);
    return false;
}

QString shownValue(const tables::FieldChange &change, const QString &value)
{
    if (change.field == tables::kSlotColumn)
        return value;
    return QLatin1Char('"') + shownText(value) + QLatin1Char('"');
}

// The working copy's path is derived from the game file's absolute path, and the packed file's
// from the working copy's, so these lines depend on their order. With the two lock files that
// makes five paths that an export may not replace.
bool isEditorFile(const QString &path, const QString &gameFile)
{
    const QString target = game_file::resolvedPath(path);
    const QString game = game_file::resolvedPath(gameFile);
    const QString workingCopy = CompressionTool::outputPath(CompressionTool::Direction::Unpack,
                                                            QFileInfo(gameFile).absoluteFilePath());
    const QString packed =
        CompressionTool::outputPath(CompressionTool::Direction::Pack, workingCopy);
    // Without regard to case: Windows names one file so in any case, and elsewhere a name that
    // differs only in case from the game file's is no loss to refuse.
    for (const QString &own : {game, game_file::resolvedPath(workingCopy),
                               game_file::resolvedPath(packed), game_file::lockPath(gameFile),
                               game_file::lockPath(gameFile, game_file::LockKind::Batch)}) {
        if (target.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TableFileRequest importRequest(const QString &gameFile, const QString &lastTable)
{
    return {TableFileRequest::Kind::Import, kImportTitle, kTableFilter,
            lastTable.isEmpty() ? folderFile(gameFile, kProposedName) : lastTable};
}

TableFileRequest exportRequest(const QString &gameFile)
{
    return {TableFileRequest::Kind::Export, kExportTitle, kTableFilter,
            folderFile(gameFile, kProposedName)};
}

// A team's place in the list is its index, so the entries are taken in order from 0 with none left
// out. They come from the table in memory, not from the working copy.
QList<layout::Team> loadedTeams(const TeamTable &table)
{
    QList<layout::Team> teams;
    teams.reserve(table.count());
    for (int team = 0; team < table.count(); ++team) {
        const TeamEntry &entry = table.entry(team);
        teams.append({entry.name, entry.shortName, entry.slot});
    }
    return teams;
}

bool exportTeams(const TeamTable &table, const QString &gameFile, const QString &path,
                 QString *error)
{
    if (!table.isLoaded()) {
        *error = QStringLiteral("No game file is loaded. Open %1 first, then export its teams.")
                     .arg(game_file::kGameFileName);
        return false;
    }
    // Tested before replaceFileWhole is called, since a table put over the game file or the
    // working copy would destroy the team data there.
    if (isEditorFile(path, gameFile)) {
        *error = QStringLiteral("%1 is the game file or one the editor keeps beside it; a table "
                                "of teams cannot go there. Nothing was written; choose another "
                                "name, such as %2.")
                     .arg(shownPath(path), kProposedName);
        return false;
    }
    QString why;
    ReplaceRefusal refusal = ReplaceRefusal::None;
    if (!replaceFileWhole(path, tables::formatCsv(loadedTeams(table)), &why, &refusal)) {
        // The refusal picks the advice; a reason not listed below keeps this general one.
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

bool readImport(const QString &tableFile, const WorkingCopy &copy, const TeamTable &table,
                ImportPlan *plan, QString *error)
{
    if (!copy.checkEditable(QStringLiteral("import"), error))
        return false;
    const QString shownTable = shownPath(tableFile);
    const QString shownGame = shownPath(copy.fileName());
    QByteArray tableBytes;
    if (!tables::readTableFile(tableFile, &tableBytes, error)) {
        *error += QStringLiteral(" Nothing was written to %1.").arg(shownGame);
        return false;
    }

    // Filled aside and copied to *plan at the end, so a failed read leaves the caller's plan as it
    // was.
    ImportPlan read;
    read.tableFile = tableFile;
    read.gameFile = copy.fileName();
    tables::TableProblems problems;
    // Holds problems by reference, so each call lists what has been gathered up to then, whether
    // from reading the table or from checking its values. It returns false so that a caller can
    // refuse and leave in one statement.
    const auto refuse = [&] {
        *error = tables::refusalLines(shownTable, problems, shownGame).join(QLatin1Char('\n'));
        return false;
    };
    if (!tables::readChanges(tableBytes, &read.rows, &problems))
        return refuse();
    if (!tables::readWorkingCopy(copy.workingCopyPath(), &read.before, error))
        return false;
    tables::checkValues(read.before, read.rows, &problems);
    if (!problems.isEmpty())
        return refuse();
    // Besides the list for the preview this brings the size check: once it returns true,
    // read.before is long enough for readTeams below.
    if (!tables::compareChanges(read.before, read.rows, &read.changes, error))
        return false;

    // The fields that the table itself changes, kept so that they are not listed a second time as
    // unsaved edits.
    QSet<QPair<int, QString>> changed;
    for (const tables::FieldChange &change : read.changes)
        changed.insert({change.team, change.field});
    const QList<layout::Team> held = layout::readTeams(read.before);
    // A field where the loaded table and the working copy differ is an edit not yet saved, which
    // would be saved along with the import. With slot 4 loaded and 9 in the working copy, an entry
    // from 4 to 9 is added, unless the imported table changes that slot too. A row that gives 9
    // changes nothing, so the entry stays.
    for (int team = 0; team < table.count() && team < held.size(); ++team) {
        const TeamEntry &loaded = table.entry(team);
        const QString fields[][3] = {
            {tables::kNameColumn, loaded.name, held.at(team).name},
            {tables::kShortColumn, loaded.shortName, held.at(team).shortName},
            {tables::kSlotColumn, QString::number(loaded.slot),
             QString::number(held.at(team).slot)}};
        for (const auto &field : fields) {
            if (field[1] != field[2] && !changed.contains({team, field[0]}))
                read.unsaved.append({team, loaded.name, field[0], field[1], field[2]});
        }
    }
    *plan = read;
    return true;
}

QList<PreviewRow> previewRows(const QList<tables::FieldChange> &changes)
{
    QList<PreviewRow> rows;
    rows.reserve(changes.size());
    for (const tables::FieldChange &change : changes) {
        rows.append({QString::number(change.team), shownText(change.teamName),
                     tables::fieldLabel(change.field), shownValue(change, change.before),
                     shownValue(change, change.after)});
    }
    return rows;
}

QString previewSummary(const ImportPlan &plan)
{
    return QStringLiteral("The table %1 changes %2: %3 in all.\nApply writes them into %4 and "
                          "saves it.")
        .arg(QFileInfo(plan.tableFile).fileName(), tables::summarizeChanges(plan.changes),
             counted(plan.changes.size(), QStringLiteral("change")), shownPath(plan.gameFile));
}

QString unsavedNote(const ImportPlan &plan)
{
    if (plan.unsaved.isEmpty())
        return QString();
    QStringList lines;
    for (const tables::FieldChange &change : plan.unsaved)
        lines.append(tables::describeChange(change));
    return QStringLiteral("%1 made here and not yet saved (such as a RELINK) will be saved with "
                          "them: %2.")
        .arg(counted(plan.unsaved.size(), QStringLiteral("change")), lines.join(QStringLiteral("; ")));
}

bool startImport(WorkingCopy &copy, TeamTable &table, ImportPlan *plan, QString *error)
{
    // Asked again because time passes between readImport and this call, and the answer may have
    // changed.
    if (!copy.checkEditable(QStringLiteral("import"), error))
        return false;
    const QString path = copy.workingCopyPath();
    QByteArray now;
    if (!tables::readWorkingCopy(path, &now, error))
        return false;
    // The whole contents are compared, not just the rows' teams: the preview and the unsaved list
    // were worked out from plan->before, and restore() would put its bytes back wherever they
    // differ.
    if (now != plan->before) {
        *error = QStringLiteral("The working copy %1 has changed since the table was read: "
                                "another program wrote to it. Nothing was imported; open the "
                                "game file again, then import the table.")
                     .arg(shownPath(path));
        return false;
    }
    QList<tables::FieldChange> written;
    if (!tables::writeChanges(path, plan->rows, &written, error))
        return false;
    // What the file holds now, to know later that nobody else has written to it.
    if (!tables::readWorkingCopy(path, &plan->after, error)) {
        *error += QStringLiteral(" Open the game file again before you save; the game file "
                                 "itself is unchanged.");
        return false;
    }
    // The rows are already in the working copy here, so a failure to start has to undo them at
    // once. The comparison that takeBack makes is left out, as plan->after was read just before.
    if (!copy.startCopyBack(error)) {
        QString why;
        *error += restore(path, *plan, &why)
                      ? QStringLiteral(" The table's changes were taken back out of the working "
                                       "copy; nothing was imported.")
                      : QLatin1Char(' ') + why;
        return false;
    }
    if (layout::isTeamIndex(table.selectedTeam()))
        table.setIndeks(table.selectedTeam());
    // True says only that startCopyBack has returned true. A failure that shows later is undone
    // through takeBackFailedImport, which needs this same plan with its after bytes.
    return true;
}

bool takeBack(const WorkingCopy &copy, const ImportPlan &plan, QString *error)
{
    const QString path = copy.workingCopyPath();
    QByteArray now;
    QString why;
    // A file that cannot be read is treated like a changed one. Patches worked out from plan.after
    // would mix with another program's bytes, so one differing byte is enough to leave the file
    // alone.
    if (!tables::readWorkingCopy(path, &now, &why) || now != plan.after) {
        *error = QStringLiteral("The working copy %1 was changed by another program meanwhile, "
                                "so the table's changes were left in it. Open the game file "
                                "again before you save; the game file itself is unchanged.")
                     .arg(shownPath(path));
        return false;
    }
    return restore(path, plan, error);
}

QString takeBackFailedImport(const WorkingCopy &copy, const ImportPlan &plan)
{
    // Both messages below give this cause. They differ in whether the table's changes are still in
    // the working copy; if they are, the text from takeBack tells the user to open the game file
    // again before saving.
    const QString cause = copy.failureCause();
    QString why;
    if (!takeBack(copy, plan, &why))
        return QStringLiteral("Nothing was imported. %1\n\n%2").arg(cause, why);
    return QStringLiteral("Nothing was imported. %1\n\nThe game file is unchanged, and the "
                          "table's changes were taken back out of the working copy (edits made "
                          "here before stay in it). Once this is fixed, import the table again.")
        .arg(cause);
}

} // namespace zelmor::team_import
