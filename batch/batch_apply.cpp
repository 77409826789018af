#include "batch_apply.h"

#include "game_file.h"
#include "packed_check.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "tables/team_source.h"

#include <QFileInfo>

namespace zelmor::batch {

using private_copy::PrivateCopy;

namespace {

using Direction = CompressionTool::Direction;

// The plan of an apply, against the game file's unpacked data (before): *rows, the rows to write,
// are a table's rows (changes) or another game file's fields (source; with its base, the merge's
// rows, and its conflicts in report->conflicts), of the kinds taken, every new value writable.
// False with *error, and report->problems when values cannot be written.
bool planChanges(const QByteArray &before, const QString &gameFile,
                 const QList<tables::TeamChange> &changes, const SourceGameFile *source,
                 const TableBase *tableBase, const ApplyOptions &options,
                 QList<tables::TeamChange> *rows, ApplyReport *report, QString *error)
{
    *rows = changes;
    if (tableBase) {
        if (!team_source::checkHoldsTeams(tableBase->path, tableBase->unpacked, before.size(),
                                          gameFile, error, team_source::NamedAs::Base))
            return false;
        // Yours is the game file as it is now, as for a game file's merge.
        const tables::Merge merge =
            tables::mergeTableFromBase(tableBase->unpacked, changes, before);
        *rows = merge.rows;
        report->conflicts = tables::onlyFields(merge.conflicts, options.only);
    }
    if (source) {
        const bool hasBase = !source->basePath.isEmpty();
        if (!team_source::checkHoldsTeams(source->path, source->unpacked, before.size(), gameFile,
                                          error) ||
            (hasBase &&
             !team_source::checkHoldsTeams(source->basePath, source->baseUnpacked, before.size(),
                                           gameFile, error, team_source::NamedAs::Base)))
            return false;
        if (hasBase) {
            // Yours is the game file as it is now: what was done to it since the base is kept.
            const tables::Merge merge =
                tables::mergeFromBase(source->baseUnpacked, source->unpacked, before);
            *rows = merge.rows;
            report->conflicts = tables::onlyFields(merge.conflicts, options.only);
        } else {
            *rows = tables::rowsFromGameFile(source->unpacked);
        }
    }
    *rows = tables::onlyFields(*rows, options.only);
    if (options.takeTheirs && !report->conflicts.isEmpty()) {
        *rows = tables::withConflictsTaken(*rows, report->conflicts);
        report->conflictsTaken = true;
    }
    // Values the game file holds already are no change; only new ones must be writable.
    tables::checkValues(before, *rows, &report->problems);
    if (!report->problems.isEmpty()) {
        *error = QStringLiteral("The table has values that cannot be written.");
        return false;
    }
    return true;
}

// Everything of an apply that happens in the private copy, up to the replaced game file: unpack,
// plan, write (or, in a dry run, compare), pack and replace.
bool applyThroughCopy(PrivateCopy &copy, const QString &gameFile,
                      const QList<tables::TeamChange> &changes, const SourceGameFile *source,
                      const TableBase *tableBase, const ApplyOptions &options, ApplyReport *report,
                      QString *error)
{
    QByteArray before;
    if (!copy.unpack(&before, error))
        return false;
    QList<tables::TeamChange> rows;
    if (!planChanges(before, gameFile, changes, source, tableBase, options, &rows, report, error))
        return false;
    const bool ok = options.dryRun
                        ? tables::compareChanges(before, rows, &report->changes, error)
                        : tables::writeChanges(copy.unpackedPath(), rows, &report->changes, error);
    if (!ok)
        return false;
    if (report->changes.isEmpty() || options.dryRun)
        return true;

    QString packed;
    if (!copy.pack(&packed, error) || askedToEnd(error))
        return false;
    // From here on a signal waits: the game file is the old one or the new one, whole. The
    // writes were in place, so the working copy keeps the size it was unpacked with.
    return game_file::replaceChecked(
        {gameFile, copy.unpackedPath(), before.size(), packed, copy.toolPath()}, error, nullptr,
        &report->keepWarning);
}

} // namespace

bool checkGameFile(const QString &gameFile, const QString &source, QString *error)
{
    // A named pipe or a device named as the game file would hold the copy up for good.
    if (!user_file::checkIsFile(gameFile, QStringLiteral("The game file"), error))
        return false;
    // Its header is read alone: a large file of anything else costs no more.
    const user_file::FileRead head =
        user_file::readRegularFile(gameFile, kPackedHeaderSize, kPackedHeaderSize);
    if (head.outcome == user_file::FileRead::Outcome::Failed) {
        *error = QStringLiteral("The game file %1 cannot be read: %2.")
                     .arg(shownPath(gameFile), head.why);
        return false;
    }
    const QString problem = packedHeaderProblem(head.bytes);
    if (problem.isEmpty())
        return true;
    *error = QStringLiteral("%1 is not a game file: it %2.").arg(shownPath(gameFile), problem);
    const user_file::FileRead sourceHead =
        source.isEmpty() ? user_file::FileRead()
                         : user_file::readRegularFile(source, kPackedHeaderSize, kPackedHeaderSize);
    if (!source.isEmpty() && sourceHead.outcome != user_file::FileRead::Outcome::Failed &&
        packedHeaderProblem(sourceHead.bytes).isEmpty())
        *error += QStringLiteral(" The arguments may be swapped: %1 is a game file. Name the "
                                 "game file first: apply GAME_FILE SOURCE.")
                      .arg(shownPath(source));
    else
        *error += QStringLiteral(" Name a packed game file, such as the game's %1, first.")
                      .arg(game_file::kGameFileName);
    *error += QStringLiteral(" Nothing was changed.");
    return false;
}

namespace {

// Takes the batch lock and the game file's lock for a run that writes, held while the game file is
// replaced, so that no editor opens it in the middle; the editor takes the same lock for as long
// as it has the file open. Only a live lock means that an editor has the file open. The batch
// lock is held as well, and --force never goes past it: two replacements at once would each start
// from the old file, and the one that ends last would silently undo the other. False with *error
// when the run is refused.
bool takeLocks(const QString &path, const ApplyOptions &options, game_file::Lock &batchLock,
               game_file::Lock &lock, ApplyReport *report, QString *error)
{
    const auto anotherRun = [&](qint64 pid) {
        *error = QStringLiteral("The game file %1 is being changed by another %2 (process %3). "
                                "Wait until it has finished and try again; --force does not "
                                "override this. The game file is unchanged.")
                     .arg(shownPath(path), game_file::kBatchProgramName, QString::number(pid));
        return false;
    };
    switch (batchLock.take(path, error, game_file::LockKind::Batch)) {
    case game_file::Lock::Outcome::Taken:
        break;
    case game_file::Lock::Outcome::Failed:
        return false;
    case game_file::Lock::Outcome::Held:
        return anotherRun(batchLock.holderPid());
    }
    switch (lock.take(path, error)) {
    case game_file::Lock::Outcome::Taken:
        break;
    case game_file::Lock::Outcome::Failed:
        return false;
    case game_file::Lock::Outcome::Held: {
        if (lock.holder() == game_file::Lock::Holder::Batch)
            return anotherRun(lock.holderPid());
        const QString why = QStringLiteral("The game file %1 is open in the editor (process %2), "
                                           "and its next Save would undo these changes.")
                                .arg(shownPath(path), QString::number(lock.holderPid()));
        if (!options.force) {
            *error = why + QStringLiteral(" Close it there and try again, or give --force to "
                                          "apply the changes anyway. The game file is unchanged.");
            return false;
        }
        report->notes.append(why + QStringLiteral(" Reopen the game file in the editor before "
                                                  "you save there."));
    } break;
    }
    return true;
}

// Once the batch lock is taken, no run holds it but this one: private files of this game file's
// are left from a run that was ended before it could remove them. They are removed, with a note.
void removeEarlierRunsFiles(const QString &path, ApplyReport *report)
{
    QStringList kept;
    const QStringList removed = private_copy::removeLeftovers(path, &kept);
    const QString folder = shownPath(QFileInfo(path).absolutePath());
    if (!removed.isEmpty())
        report->notes.append(
            QStringLiteral("Removed %1 left in %2 by an earlier run on this game file that "
                           "was ended before it could clean up: %3.")
                .arg(counted(removed.size(), QStringLiteral("private file")), folder,
                     removed.join(QStringLiteral(", "))));
    if (!kept.isEmpty())
        report->notes.append(
            QStringLiteral("%1 left in %2 by an earlier run could not be removed: %3; delete "
                           "them by hand.")
                .arg(counted(kept.size(), QStringLiteral("private file")), folder,
                     kept.join(QStringLiteral(", "))));
}

} // namespace

bool applyChanges(const QString &gameFile, const QString &toolPath,
                  const QList<tables::TeamChange> &changes, const ApplyOptions &options,
                  ApplyReport *report, QString *error, const SourceGameFile *source,
                  const TableBase *tableBase)
{
    *report = ApplyReport();
    const QString path = QFileInfo(gameFile).absoluteFilePath();
    game_file::Lock batchLock;
    game_file::Lock lock;
    if (!options.dryRun && !takeLocks(path, options, batchLock, lock, report, error))
        return false;
    if (batchLock.isTaken())
        removeEarlierRunsFiles(path, report);
    const QString editorCopy = CompressionTool::outputPath(Direction::Unpack, path);
    if (lock.isTaken() && QFileInfo::exists(editorCopy)) {
        report->notes.append(QStringLiteral("The working copy %1 exists, but no editor holds "
                                            "the game file's lock: left over (an editor that "
                                            "opened another file, or ended without cleaning "
                                            "up), it was left alone.")
                                 .arg(shownPath(editorCopy)));
    }
    if (!options.dryRun && !game_file::checkReplaceable(path, error)) {
        *error += QStringLiteral(" Nothing was changed.");
        return false;
    }

    PrivateCopy copy(path, toolPath,
                     options.dryRun ? PrivateCopy::Place::TemporaryFolder
                                    : PrivateCopy::Place::GameFileFolder,
                     options.toolTimeoutMs);
    copy.stopOn(stopOnSignal());
    bool ok = applyThroughCopy(copy, path, changes, source, tableBase, options, report, error);
    if (!ok)
        *error += QStringLiteral(" The game file %1 is unchanged.").arg(shownPath(path));
    QString left;
    if (!copy.cleanUp(&left)) {
        if (ok)
            report->notes.append(left);
        else
            *error += QLatin1Char('\n') + left;
    }
    report->leftBehind = copy.leftBehind();
    return ok;
}

namespace {

// The kinds of field that only takes, in words: "names", "short names and slots".
QString fieldWords(const tables::FieldChoice &only)
{
    QStringList words;
    if (only.names)
        words << QStringLiteral("names");
    if (only.shortNames)
        words << QStringLiteral("short names");
    if (only.slotNumbers)
        words << QStringLiteral("slots");
    const QString last = words.takeLast();
    return words.isEmpty() ? last
                           : words.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString summarize(const ApplyReport &report, const QString &gameFile, bool dryRun,
                  const QString &sourceGameFile, const tables::FieldChoice &only,
                  const QString &baseFile)
{
    const QString file = shownPath(gameFile);
    // With --only, the fields left out may well differ: only the ones taken are said to agree.
    const bool everyField = only == tables::FieldChoice();
    // What became of the conflicts, counted; empty when there were none.
    const QString conflicts =
        report.conflicts.isEmpty() ? QString()
        : report.conflictsTaken
            ? QStringLiteral("%1 %2 the source's value")
                  .arg(counted(report.conflicts.size(), QStringLiteral("conflict")),
                       dryRun ? QStringLiteral("would take") : QStringLiteral("took"))
            : QStringLiteral("%1 %2 the game file's value")
                  .arg(counted(report.conflicts.size(), QStringLiteral("conflict")),
                       dryRun ? QStringLiteral("would keep") : QStringLiteral("kept"));
    if (report.changes.isEmpty() && !baseFile.isEmpty()) {
        // The source may differ from the game file everywhere: what agrees is what it changed.
        const QString held =
            QStringLiteral("%1 already holds every %2change %3that %4 made from %5")
                .arg(file, conflicts.isEmpty() ? QString() : QStringLiteral("other "),
                     everyField ? QString() : QStringLiteral("to the %1 ").arg(fieldWords(only)),
                     shownPath(sourceGameFile), shownPath(baseFile));
        return QStringLiteral("Nothing to change: %1; it was left untouched.")
            .arg(conflicts.isEmpty() ? held : conflicts + QStringLiteral(", and ") + held);
    }
    if (report.changes.isEmpty() && !sourceGameFile.isEmpty()) {
        const QString source = shownPath(sourceGameFile);
        const QString agree =
            everyField
                ? QStringLiteral("the teams of %1 already read as those of %2").arg(file, source)
                : QStringLiteral("the teams of %1 already have the %2 of those of %3")
                      .arg(file, fieldWords(only), source);
        return QStringLiteral("Nothing to change: %1; it was left untouched.").arg(agree);
    }
    if (report.changes.isEmpty())
        return everyField ? QStringLiteral("Nothing to change: %1 already holds every value of "
                                           "the table; it was left untouched.")
                                .arg(file)
                          : QStringLiteral("Nothing to change: %1 already holds the table's %2; "
                                           "it was left untouched.")
                                .arg(file, fieldWords(only));
    const QString what = tables::summarizeChanges(report.changes);
    const QString andConflicts = conflicts.isEmpty() ? QString() : QStringLiteral("; ") + conflicts;
    if (dryRun)
        return QStringLiteral("Dry run: %1 would change in %2%3; nothing was written.")
            .arg(what, file, andConflicts);
    return QStringLiteral("Changed %1 in %2%3.").arg(what, file, andConflicts);
}

} // namespace zelmor::batch
