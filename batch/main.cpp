// zelmor-teams: lists the teams of a game file (or what changed since an untouched copy), and
// applies a table of changes, or what another game file or table changed from an untouched copy,
// to it in one step that changes exactly that or nothing at all; and says where the game file's
// untouched copy is kept.

#include "batch_apply.h"
#include "command_line.h"
#include "compression_tool.h"
#include "platform/console.h"
#include "platform/termination_signals.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "tables/table_merge.h"
#include "tables/team_changes.h"
#include "tables/team_lists.h"
#include "tables/team_merge.h"
#include "tables/team_source.h"
#include "tables/team_tables.h"
#include "untouched_copy.h"

#include <QCoreApplication>

using namespace zelmor::batch;
using namespace zelmor::tables;
using zelmor::Stream;

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A console on Windows shows every character; a file or a pipe gets the UTF-8 bytes as they are.
// False when it could not all be written.
bool print(Stream stream, const QByteArray &bytes)
{
    return zelmor::writeText(stream, bytes);
}

bool printLine(Stream stream, const QString &line)
{
    return zelmor::writeLine(stream, line);
}

// Ends the run as failed (refused, or its work failed), saying why on standard error.
int exitFailed(const QString &message)
{
    printLine(Stream::Error, QStringLiteral("zelmor-teams: ") + message);
    return kFailed;
}

// Ends the run as failed because what it had to say on standard output (what) was cut short: a
// full disk or a closed pipe must not pass for the whole answer. then: a sentence on what was
// done before, or empty.
int exitOutputLost(const QString &what, const QString &then = QString())
{
    return exitFailed(what +
                      QStringLiteral(" could not be written in full to the standard output "
                                     "(a full disk or a closed pipe?).") +
                      (then.isEmpty() ? QString() : QLatin1Char(' ') + then));
}

// Ends a run that a signal asked to end: one line, which names what stays behind (leftBehind:
// sentences, empty when nothing), and the shell's status for it.
int exitInterrupted(int signal, const QString &gameFile, bool replaced, const QString &leftBehind)
{
    const QString file = zelmor::shownPath(gameFile);
    QString line = replaced ? QStringLiteral("zelmor-teams: interrupted (%1) after %2 had been "
                                             "replaced; the changes are in it.")
                                  .arg(zelmor::signalName(signal), file)
                            : QStringLiteral("zelmor-teams: interrupted (%1); nothing was changed, "
                                             "%2 is as it was.")
                                  .arg(zelmor::signalName(signal), file);
    if (!leftBehind.isEmpty())
        line += QLatin1Char(' ') + leftBehind;
    printLine(Stream::Error, line);
    return 128 + signal;
}

int usageError(const QString &message)
{
    printLine(Stream::Error, QStringLiteral("zelmor-teams: ") + message);
    printLine(Stream::Error, QStringLiteral("Try 'zelmor-teams --help'."));
    return kUsage;
}

// What a command that needs the game file's kept untouched copy says when there is none yet:
// when one will be kept. then: what that means for this command.
QString noUntouchedCopy(const QString &gameFile, const QString &then)
{
    return QStringLiteral(
               "No untouched copy of %1 is kept yet: one is kept in %2 before ZelmorEdit "
               "or zelmor-teams first replaces the game file (a Save, an Import, an "
               "apply), or now by 'zelmor-teams untouched GAME_FILE --keep-now'. %3")
        .arg(zelmor::shownPath(gameFile), zelmor::shownPath(zelmor::untouched_copy::folder()),
             then);
}

// list --changed-since BASE (--untouched: the kept copy): the game file's teams that differ from
// BASE's, with only the fields that differ, in the form asked for. A field the game file emptied
// is no cell (an empty cell keeps the value): a note on standard error says so.
int listChangedSince(const QString &gameFile, const QString &format, const QString &base)
{
    const QString untouched =
        QStringLiteral(" Nothing was listed; %1 is as it was.").arg(zelmor::shownPath(gameFile));
    if (zelmor::user_file::isSameFile(base, gameFile))
        return exitFailed(QStringLiteral("%1 names the game file itself: compared with itself, it "
                                         "changed nothing. Name its untouched copy.")
                              .arg(zelmor::shownPath(base)) +
                          untouched);
    QString error;
    zelmor::team_source::Source baseSource;
    if (!zelmor::team_source::readSource(base, &baseSource, &error,
                                         zelmor::team_source::NamedAs::Base))
        return exitFailed(error + untouched);
    QByteArray current;
    QString leftBehind;
    bool ok = zelmor::private_copy::listUnpacked(
        gameFile, zelmor::CompressionTool::defaultProgramPath(), &current, &error, &leftBehind,
        kToolTimeoutMs, stopOnSignal());
    QByteArray baseUnpacked;
    if (ok)
        ok = zelmor::private_copy::readGameFileTeams(
            base, baseSource.bytes, zelmor::CompressionTool::defaultProgramPath(), &baseUnpacked,
            &error, &leftBehind, kToolTimeoutMs, stopOnSignal());
    if (const int signal = checkForSignal())
        return exitInterrupted(signal, gameFile, false, leftBehind);
    if (!ok)
        return exitFailed(error);
    if (!zelmor::team_source::checkHoldsTeams(base, baseUnpacked, current.size(), gameFile, &error,
                                              zelmor::team_source::NamedAs::Base))
        return exitFailed(error + untouched);
    const ChangesSince changes =
        changesSince(zelmor::layout::readTeams(baseUnpacked), zelmor::layout::readTeams(current));
    bool told = true;
    for (const FieldChange &unsaid : changes.unsaid)
        told = printLine(Stream::Error,
                         QStringLiteral("zelmor-teams: note: %1 (emptied) is left out: an empty "
                                        "cell keeps the value, so no table can say it.")
                             .arg(describeChange(unsaid))) &&
               told;
    const QByteArray listed = format == QLatin1String("csv")    ? formatChangesCsv(changes.rows)
                              : format == QLatin1String("json") ? formatChangesJson(changes.rows)
                                                                : formatChangesTable(changes.rows);
    if (!print(Stream::Output, listed))
        return exitOutputLost(
            QStringLiteral("The list"),
            QStringLiteral("%1 was left untouched.").arg(zelmor::shownPath(gameFile)));
    return told ? kDone : kFailed;
}

int list(const CommandLine &line)
{
    const QString &gameFile = line.gameFile;
    const QString &format = line.format;
    QString error;
    if (!checkGameFile(gameFile, QString(), &error))
        return exitFailed(error);
    if (line.untouched) {
        const QString kept = zelmor::untouched_copy::kept(gameFile);
        if (kept.isEmpty())
            return exitFailed(noUntouchedCopy(
                gameFile, QStringLiteral("Name another base with --changed-since; nothing was "
                                         "listed.")));
        return listChangedSince(gameFile, format, kept);
    }
    if (!line.base.isEmpty())
        return listChangedSince(gameFile, format, line.base);
    QList<zelmor::layout::Team> teams;
    QString leftBehind;
    const bool ok = listTeams(gameFile, zelmor::CompressionTool::defaultProgramPath(), &teams,
                              &error, &leftBehind, kToolTimeoutMs, stopOnSignal());
    if (const int signal = checkForSignal())
        return exitInterrupted(signal, gameFile, false, leftBehind);
    if (!ok)
        return exitFailed(error);
    const QByteArray listed = format == QLatin1String("csv")    ? formatCsv(teams)
                              : format == QLatin1String("json") ? formatJson(teams)
                                                                : formatTable(teams);
    if (!print(Stream::Output, listed))
        return exitOutputLost(
            QStringLiteral("The list"),
            QStringLiteral("%1 was left untouched.").arg(zelmor::shownPath(gameFile)));
    return kDone;
}

// untouched GAME_FILE: where its untouched copy is kept (exit 0), or that none is yet and when one
// will be (exit 1); --keep-now keeps the game file as it is now instead, and says what it replaced.
int untouched(const CommandLine &line)
{
    QString error;
    if (!checkGameFile(line.gameFile, QString(), &error))
        return exitFailed(error);
    if (line.keepNow) {
        QString replaced;
        if (!zelmor::untouched_copy::keepNow(line.gameFile, &replaced, &error))
            return exitFailed(error);
        const QString kept = zelmor::untouched_copy::keptPath(line.gameFile);
        return printLine(
                   Stream::Output,
                   QStringLiteral("Kept %1 as it is now as its untouched copy %2. %3")
                       .arg(zelmor::shownPath(line.gameFile), zelmor::shownPath(kept), replaced))
                   ? kDone
                   : exitOutputLost(QStringLiteral("The closing line"),
                                    QStringLiteral("The untouched copy was kept."));
    }
    const QString kept = zelmor::untouched_copy::kept(line.gameFile);
    if (kept.isEmpty())
        return exitFailed(noUntouchedCopy(line.gameFile, QString()).trimmed());
    return printLine(Stream::Output, zelmor::shownPath(kept))
               ? kDone
               : exitOutputLost(QStringLiteral("The untouched copy's path"));
}

// A table refused for its problems: the summary, then the first problems a line each.
int refuse(const QString &tableFile, const TableProblems &problems, const QString &gameFile)
{
    const QStringList lines =
        refusalLines(zelmor::shownPath(tableFile), problems, zelmor::shownPath(gameFile));
    exitFailed(lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i)
        printLine(Stream::Error, lines.at(i));
    return kFailed;
}

// Unpacks another game file that apply reads (the source, or its base), whose bytes are packed,
// through a private copy in a temporary folder. False after the run has been ended (the status in
// *status).
bool unpackOther(const QString &gameFile, const QString &path, const QByteArray &packed,
                 const ApplyOptions &options, QByteArray *unpacked, int *status)
{
    QString error;
    QString leftBehind;
    const bool ok = zelmor::private_copy::readGameFileTeams(
        path, packed, zelmor::CompressionTool::defaultProgramPath(), unpacked, &error, &leftBehind,
        options.toolTimeoutMs, stopOnSignal());
    if (const int signal = checkForSignal()) {
        *status = exitInterrupted(signal, gameFile, false, leftBehind);
        return false;
    }
    if (!ok) {
        *status = exitFailed(error + zelmor::team_source::nothingWritten(gameFile));
        return false;
    }
    return true;
}

// What apply's source gives (the read step): a table's rows as it reads them, or, for another
// game file, its unpacked data (and its base's), whose teams are checked against the game file's
// and whose changes are worked out there (applyChanges).
struct ReadSource
{
    zelmor::team_source::Kind kind = zelmor::team_source::Kind::Table;
    QList<TeamChange> rows;
    SourceGameFile gameFile;
    TableBase tableBase; // a table's base, when one is named

    // What applyChanges takes as the source game file: null for a table.
    const SourceGameFile *otherGameFile() const
    {
        return kind == zelmor::team_source::Kind::GameFile ? &gameFile : nullptr;
    }
    // What applyChanges takes as a table's base: null for a game file, and without one.
    const TableBase *baseOfTable() const
    {
        return kind == zelmor::team_source::Kind::Table && !tableBase.path.isEmpty() ? &tableBase
                                                                                     : nullptr;
    }
};

// The check step of apply: what the arguments say wrong, or that nothing is to be done, before a
// source is read and unpacked and before any lock is taken. False after the run has been ended
// (the status in *status).
bool checkApply(CommandLine &line, int *status)
{
    // A game file that is missing, no file or no game file (the arguments swapped) is said first.
    QString error;
    if (!checkGameFile(line.gameFile, line.source, &error)) {
        *status = exitFailed(error);
        return false;
    }
    // From here on the kept copy is the base as --base names one, and is named as that.
    if (line.untouched) {
        line.base = zelmor::untouched_copy::kept(line.gameFile);
        if (line.base.isEmpty()) {
            *status = exitFailed(
                noUntouchedCopy(line.gameFile, QStringLiteral("Name a base with --base instead.")) +
                zelmor::team_source::nothingWritten(line.gameFile));
            return false;
        }
    }
    if (!line.base.isEmpty()) {
        const QString why =
            zelmor::team_source::baseNamesAnother(line.gameFile, line.source, line.base);
        if (!why.isEmpty()) {
            *status = exitFailed(why + zelmor::team_source::nothingWritten(line.gameFile));
            return false;
        }
    }
    // Taken from itself, a game file changes in nothing: said at once, nothing unpacked.
    if (!zelmor::user_file::isSameFile(line.source, line.gameFile))
        return true;
    const QString untouched =
        QStringLiteral("%1 was left untouched.").arg(zelmor::shownPath(line.gameFile));
    *status = printLine(Stream::Output,
                        QStringLiteral("Nothing to change: %1 names the game file %2 itself; it "
                                       "was left untouched.")
                            .arg(zelmor::shownPath(line.source), zelmor::shownPath(line.gameFile)))
                  ? kDone
                  : exitOutputLost(QStringLiteral("The closing line"), untouched);
    return false;
}

// A table's rows, as the source of apply. False after the run has been ended (the status in
// *status).
bool readTableRows(const CommandLine &line, const zelmor::team_source::Source &table,
                   ReadSource *read, int *status)
{
    TableProblems problems;
    // A table with problems still gives the rows it could read, so that the plan's check of their
    // values reports every problem of the table at once.
    if (!readChanges(table.bytes, &read->rows, &problems) && read->rows.isEmpty()) {
        *status = refuse(table.path, problems, line.gameFile);
        return false;
    }
    if (line.base.isEmpty())
        return true;
    // With a base, a table's cells are changes only where they differ from it (a friend's full
    // table): the base is read and told for a game file, then unpacked.
    QString error;
    zelmor::team_source::Source base;
    if (!zelmor::team_source::readSource(line.base, &base, &error,
                                         zelmor::team_source::NamedAs::Base)) {
        *status = exitFailed(error + zelmor::team_source::nothingWritten(line.gameFile));
        return false;
    }
    QByteArray baseUnpacked;
    if (!unpackOther(line.gameFile, line.base, base.bytes, line.options, &baseUnpacked, status))
        return false;
    read->tableBase = {line.base, std::move(baseUnpacked)};
    return true;
}

// Another game file as the source of apply, unpacked, and its base: the base is read whole and
// told for a game file before either is unpacked. False after the run has been ended (the status
// in *status).
bool unpackGameFiles(const CommandLine &line, const zelmor::team_source::Source &source,
                     ReadSource *read, int *status)
{
    const QString &gameFile = line.gameFile;
    QString error;
    zelmor::team_source::Source base;
    if (!line.base.isEmpty() && !zelmor::team_source::readSource(
                                    line.base, &base, &error, zelmor::team_source::NamedAs::Base)) {
        *status = exitFailed(error + zelmor::team_source::nothingWritten(gameFile));
        return false;
    }
    QByteArray unpacked;
    if (!unpackOther(gameFile, source.path, source.bytes, line.options, &unpacked, status))
        return false;
    QByteArray baseUnpacked;
    if (!line.base.isEmpty() &&
        !unpackOther(gameFile, line.base, base.bytes, line.options, &baseUnpacked, status))
        return false;
    read->gameFile = {source.path, std::move(unpacked), line.base, std::move(baseUnpacked)};
    return true;
}

// The read step of apply: the source, told by its content, read. False after the run has been
// ended (the status in *status).
bool readApplySource(const CommandLine &line, ReadSource *read, int *status)
{
    QString error;
    zelmor::team_source::Source source;
    if (!zelmor::team_source::readSource(line.source, &source, &error)) {
        *status = exitFailed(error + zelmor::team_source::nothingWritten(line.gameFile));
        return false;
    }
    read->kind = source.kind;
    return source.kind == zelmor::team_source::Kind::Table
               ? readTableRows(line, source, read, status)
               : unpackGameFiles(line, source, read, status);
}

// Says each note on standard error. A note is a warning (an editor whose next Save would undo the
// changes): false when one was lost, which fails the run as lost output does, though there is
// nowhere left to say so.
bool printNotes(const QStringList &notes)
{
    bool told = true;
    for (const QString &note : notes)
        told = printLine(Stream::Error, QStringLiteral("zelmor-teams: note: ") + note) && told;
    return told;
}

// The lines of a run that did its work, on standard output: each change (a dry run's), each
// conflict, then the closing line. done: what became of the game file, said when they are lost.
int printOutcome(const CommandLine &line, const ReadSource &read, const ApplyReport &report,
                 const QString &done)
{
    // What was changed, a run's as a dry run's: the same lines, whatever is said after them.
    for (const FieldChange &change : report.changes) {
        if (!printLine(Stream::Output, describeChange(change)))
            return exitOutputLost(line.options.dryRun
                                      ? QStringLiteral("The dry run's list of changes")
                                      : QStringLiteral("The list of changes"),
                                  done);
    }
    // Each conflict is said, a run's as a dry run's: one that kept the game file's value, so that
    // the user can take the source's by hand where it is the one wanted; one that took the
    // source's (--conflicts theirs), so that the user sees which of their own values went.
    for (const FieldConflict &conflict : report.conflicts) {
        if (!printLine(Stream::Output, report.conflictsTaken ? describeTakenConflict(conflict)
                                                             : describeConflict(conflict)))
            return exitOutputLost(QStringLiteral("The list of conflicts"), done);
    }
    // With a base, the closing line names the source that changed from it, a table too.
    const QString takenFrom =
        read.otherGameFile() || !line.base.isEmpty() ? line.source : QString();
    if (!printLine(Stream::Output, summarize(report, line.gameFile, line.options.dryRun, takenFrom,
                                             line.options.only, line.base)))
        return exitOutputLost(QStringLiteral("The closing line"), done);
    return kDone;
}

// The report step of apply, a dry run's as a run's: an interruption, the notes, then the failure
// or what was done. ok and error: applyChanges' answer.
int reportApply(const CommandLine &line, const ReadSource &read, bool ok, const ApplyReport &report,
                const QString &error)
{
    const bool replaced = ok && !line.options.dryRun && !report.changes.isEmpty();
    if (const int signal = checkForSignal())
        return exitInterrupted(signal, line.gameFile, replaced, report.leftBehind);
    const QString done = (replaced ? QStringLiteral("The changes were made in %1.")
                                   : QStringLiteral("%1 was left untouched."))
                             .arg(zelmor::shownPath(line.gameFile));
    bool notesTold = printNotes(report.notes);
    // The change was made; only the copy that keeps what was there before it is missing.
    if (!report.keepWarning.isEmpty())
        notesTold = printLine(Stream::Error,
                              QStringLiteral("zelmor-teams: warning: ") + report.keepWarning) &&
                    notesTold;
    if (!ok && !report.problems.isEmpty())
        return refuse(line.source, report.problems, line.gameFile);
    if (!ok)
        return exitFailed(error);
    const int status = printOutcome(line, read, report, done);
    return status == kDone && !notesTold ? kFailed : status;
}

// apply's steps: check, read, plan and write (applyChanges, in a private copy), report.
int apply(CommandLine line)
{
    int status = kDone;
    if (!checkApply(line, &status))
        return status;
    ReadSource read;
    if (!readApplySource(line, &read, &status))
        return status;
    ApplyReport report;
    QString error;
    const bool ok =
        applyChanges(line.gameFile, zelmor::CompressionTool::defaultProgramPath(), read.rows,
                     line.options, &report, &error, read.otherGameFile(), read.baseOfTable());
    return reportApply(line, read, ok, report, error);
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that has gone (a closed pipe) makes a write fail, which is told as output lost,
    // rather than ending the program where it stands, after the game file may have changed.
    zelmor::ignoreBrokenPipes();
    QCoreApplication application(argc, argv);
    // Asked to end (Ctrl+C, a script's timeout, a closed terminal), the program stops the tool
    // and ends as a failure ends: private files and lock removed, the game file as it was.
    const zelmor::TerminationSignals endOnSignal(&interrupt);
    QCoreApplication::setApplicationName(QStringLiteral("zelmor-teams"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELMOR_VERSION));

    CommandLine line;
    QString error;
    if (!parseCommandLine(QCoreApplication::arguments(), &line, &error))
        return usageError(error);
    switch (line.command) {
    case CommandLine::Command::Help:
        return print(Stream::Output, line.helpText.toUtf8())
                   ? kDone
                   : exitOutputLost(QStringLiteral("The help"));
    case CommandLine::Command::Version:
        return printLine(Stream::Output, QCoreApplication::applicationName() + QLatin1Char(' ') +
                                             QCoreApplication::applicationVersion())
                   ? kDone
                   : exitOutputLost(QStringLiteral("The version"));
    case CommandLine::Command::List:
        return list(line);
    case CommandLine::Command::Apply:
        return apply(line);
    case CommandLine::Command::Untouched:
        return untouched(line);
    }
    return kFailed;
}
