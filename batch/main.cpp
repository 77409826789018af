// zelmor-teams: lists the teams of a game file, and applies a table of changes, or what another
// game file changed from an untouched copy, to it in one step that changes exactly that or nothing
// at all.

#include "batch_apply.h"
#include "compression_tool.h"
#include "platform/console.h"
#include "platform/termination_signals.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "shown_text.h"
#include "tables/team_changes.h"
#include "tables/team_lists.h"
#include "tables/team_merge.h"
#include "tables/team_source.h"
#include "tables/team_tables.h"

#include <QCommandLineParser>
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

int list(const QString &gameFile, const QString &format)
{
    QString error;
    if (!checkGameFile(gameFile, QString(), &error))
        return exitFailed(error);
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

// Adds the kinds of field that one --only names (a comma-separated subset of name,short,slot) to
// *choice: given more than once, --only takes every kind that any of them names. False, with
// *error, when it names another or none.
bool readFieldChoice(const QString &list, FieldChoice *choice, QString *error)
{
    if (list.trimmed().isEmpty()) {
        *error = QStringLiteral("--only names no field: name any of name, short and slot, "
                                "separated by commas.");
        return false;
    }
    for (const QString &item : list.split(QLatin1Char(','))) {
        const QString field = item.trimmed();
        if (!choice->add(field)) {
            *error = QStringLiteral("Unknown field %1 in --only: name any of name, short and "
                                    "slot, separated by commas.")
                         .arg(zelmor::quotedText(field));
            return false;
        }
    }
    return true;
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

// What a source gives: a table's rows as it reads them, or, for another game file, its unpacked
// data in *gameFileSource (and its base's, when baseFile names one), whose teams are checked
// against the game file's and whose changes are worked out there (applyChanges). False after the
// run has been ended (the status in *status).
bool readSourceRows(const QString &gameFile, const zelmor::team_source::Source &source,
                    const QString &baseFile, const ApplyOptions &options, QList<TeamChange> *rows,
                    SourceGameFile *gameFileSource, int *status)
{
    using zelmor::team_source::Kind;
    using zelmor::team_source::NamedAs;
    QString error;
    if (source.kind == Kind::Table) {
        TableProblems problems;
        if (readChanges(source.bytes, rows, &problems))
            return true;
        *status = refuse(source.path, problems, gameFile);
        return false;
    }
    // The base is read whole and told for a game file before either is unpacked.
    zelmor::team_source::Source base;
    if (!baseFile.isEmpty() &&
        !zelmor::team_source::readSource(baseFile, &base, &error, NamedAs::Base)) {
        *status = exitFailed(error + zelmor::team_source::nothingWritten(gameFile));
        return false;
    }
    QByteArray unpacked;
    if (!unpackOther(gameFile, source.path, source.bytes, options, &unpacked, status))
        return false;
    QByteArray baseUnpacked;
    if (!baseFile.isEmpty() &&
        !unpackOther(gameFile, baseFile, base.bytes, options, &baseUnpacked, status))
        return false;
    *gameFileSource = {source.path, std::move(unpacked), baseFile, std::move(baseUnpacked)};
    return true;
}

int apply(const QString &gameFile, const QString &sourceFile, const QString &baseFile,
          const ApplyOptions &options)
{
    using zelmor::team_source::Kind;
    QString error;
    // A game file that is missing, no file or no game file (the arguments swapped) is said before
    // a source is read and unpacked, and before any lock is taken.
    if (!checkGameFile(gameFile, sourceFile, &error))
        return exitFailed(error);
    if (!baseFile.isEmpty()) {
        const QString why = zelmor::team_source::baseNamesAnother(gameFile, sourceFile, baseFile);
        if (!why.isEmpty())
            return exitFailed(why + zelmor::team_source::nothingWritten(gameFile));
    }
    // Taken from itself, a game file changes in nothing: said at once, nothing unpacked.
    if (zelmor::user_file::isSameFile(sourceFile, gameFile)) {
        const QString done =
            QStringLiteral("Nothing to change: %1 names the game file %2 itself; it was left "
                           "untouched.")
                .arg(zelmor::shownPath(sourceFile), zelmor::shownPath(gameFile));
        return printLine(Stream::Output, done)
                   ? kDone
                   : exitOutputLost(
                         QStringLiteral("The closing line"),
                         QStringLiteral("%1 was left untouched.").arg(zelmor::shownPath(gameFile)));
    }
    zelmor::team_source::Source source;
    if (!zelmor::team_source::readSource(sourceFile, &source, &error))
        return exitFailed(error + zelmor::team_source::nothingWritten(gameFile));
    // A table's rows are the changes as they stand: there is nothing for a base to be the base of.
    if (source.kind == Kind::Table && !baseFile.isEmpty())
        return usageError(QStringLiteral("--base is for a game file as the source, and %1 is a "
                                         "table of changes, whose rows are the changes.")
                              .arg(zelmor::shownPath(sourceFile)) +
                          zelmor::team_source::nothingWritten(gameFile));
    QList<TeamChange> rows;
    SourceGameFile gameFileSource;
    int status = kDone;
    if (!readSourceRows(gameFile, source, baseFile, options, &rows, &gameFileSource, &status))
        return status;

    ApplyReport report;
    const bool ok =
        applyChanges(gameFile, zelmor::CompressionTool::defaultProgramPath(), rows, options,
                     &report, &error, source.kind == Kind::GameFile ? &gameFileSource : nullptr);
    const bool replaced = ok && !options.dryRun && !report.changes.isEmpty();
    if (const int signal = checkForSignal())
        return exitInterrupted(signal, gameFile, replaced, report.leftBehind);
    const QString done = (replaced ? QStringLiteral("The changes were made in %1.")
                                   : QStringLiteral("%1 was left untouched."))
                             .arg(zelmor::shownPath(gameFile));
    // A note is a warning (an editor whose next Save would undo the changes): lost, it fails the
    // run as lost output does, though there is nowhere left to say so.
    bool notesTold = true;
    for (const QString &note : report.notes)
        notesTold =
            printLine(Stream::Error, QStringLiteral("zelmor-teams: note: ") + note) && notesTold;
    if (!ok && !report.problems.isEmpty())
        return refuse(sourceFile, report.problems, gameFile);
    if (!ok)
        return exitFailed(error);
    if (options.dryRun) {
        for (const FieldChange &change : report.changes) {
            if (!printLine(Stream::Output, describeChange(change)))
                return exitOutputLost(QStringLiteral("The dry run's list of changes"), done);
        }
    }
    // The conflicts kept the game file's value: each is said, a run's as a dry run's, so that
    // the user can take the source's value by hand where it is the one wanted.
    for (const FieldConflict &conflict : report.conflicts) {
        if (!printLine(Stream::Output, describeConflict(conflict)))
            return exitOutputLost(QStringLiteral("The list of conflicts"), done);
    }
    const QString takenFrom = source.kind == Kind::GameFile ? sourceFile : QString();
    if (!printLine(Stream::Output,
                   summarize(report, gameFile, options.dryRun, takenFrom, options.only, baseFile)))
        return exitOutputLost(QStringLiteral("The closing line"), done);
    return notesTold ? kDone : kFailed;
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

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the teams of a game file (unnamed_1165.bin), or applies a table of\n"
                       "changes, or the teams of another game file, to it in one step.\n\n"
                       "  list GAME_FILE [--format table|csv|json]\n"
                       "      Prints the 325 teams: index, name, short name and slot.\n"
                       "  apply GAME_FILE SOURCE [--base BASE] [--only FIELDS] [--dry-run] "
                       "[--force]\n"
                       "      Writes the changes SOURCE makes, all of them or none. SOURCE is a\n"
                       "      table of changes or another game file, told apart by its content.\n"
                       "      A table (CHANGES.csv) has the header index,name,short,slot "
                       "(columns\n"
                       "      in any order, all but index optional) and a row per team to "
                       "change;\n"
                       "      an empty cell keeps the value. It may be UTF-8 or Windows-1252, "
                       "with\n"
                       "      , or ; between the cells; 'list --format csv' writes one.\n"
                       "      A game file gives every field in which its teams differ, as its\n"
                       "      bytes stand (a restore is exact): with --dry-run this compares\n"
                       "      two game files. It is only read, and must hold teams as GAME_FILE\n"
                       "      does (unpack to as many bytes, most names read as names).\n"
                       "      With --base BASE, the untouched copy of the game file that the\n"
                       "      SOURCE game file was made from (a friend's patch, say), only the\n"
                       "      fields SOURCE changed from BASE are written, so that your own\n"
                       "      changes stay. A field that GAME_FILE changed too, to another\n"
                       "      value, is a conflict: GAME_FILE's value is kept, and the conflict\n"
                       "      is listed (base, yours: GAME_FILE's, theirs: SOURCE's). BASE is\n"
                       "      only read, and is checked as SOURCE is.\n\n"
                       "Exit status: 0 done, 1 refused or failed, 2 usage error."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("list: the output form, table (default), csv or json."),
        QStringLiteral("form"), QStringLiteral("table"));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("apply: show what would change and write nothing."));
    const QCommandLineOption forceOption(
        QStringLiteral("force"),
        QStringLiteral("apply: write even though an editor has the game file open (its "
                       "next Save would undo the changes)."));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral("apply: take only these kinds of field, a comma-separated subset of "
                       "name,short,slot (default: all). Given more than once, every kind "
                       "named is taken."),
        QStringLiteral("fields"));
    const QCommandLineOption baseOption(
        QStringLiteral("base"),
        QStringLiteral("apply: the untouched copy of the game file that SOURCE, a game file, was "
                       "made from: only what SOURCE changed from it is written."),
        QStringLiteral("file"));
    parser.addOptions({formatOption, dryRunOption, forceOption, onlyOption, baseOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list or apply."));
    parser.addPositionalArgument(QStringLiteral("GAME_FILE"), QStringLiteral("The game file."));
    parser.addPositionalArgument(
        QStringLiteral("SOURCE"),
        QStringLiteral("apply: the table of changes (CHANGES.csv) or another game file."),
        QStringLiteral("[SOURCE]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    // parse(), unlike process(), leaves --help-all to the caller; there are no Qt options to add.
    // Written here rather than by showHelp() and showVersion(), which end the program with
    // status 0 whether or not the text could be written.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
        return print(Stream::Output, parser.helpText().toUtf8())
                   ? kDone
                   : exitOutputLost(QStringLiteral("The help"));
    if (parser.isSet(versionOption))
        return printLine(Stream::Output, QCoreApplication::applicationName() + QLatin1Char(' ') +
                                             QCoreApplication::applicationVersion())
                   ? kDone
                   : exitOutputLost(QStringLiteral("The version"));

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    if (command == QLatin1String("list")) {
        if (arguments.size() != 2)
            return usageError(QStringLiteral("list takes one game file."));
        const QString format = parser.value(formatOption);
        if (!QStringList{"table", "csv", "json"}.contains(format))
            return usageError(QStringLiteral("Unknown format %1: use table, csv or json.")
                                  .arg(zelmor::quotedText(format)));
        if (parser.isSet(dryRunOption) || parser.isSet(forceOption) || parser.isSet(onlyOption) ||
            parser.isSet(baseOption))
            return usageError(
                QStringLiteral("--dry-run, --force, --only and --base belong to apply."));
        return list(arguments.at(1), format);
    }
    if (command == QLatin1String("apply")) {
        if (arguments.size() != 3)
            return usageError(QStringLiteral("apply takes a game file and a source: a table of "
                                             "changes or another game file."));
        if (parser.isSet(formatOption))
            return usageError(QStringLiteral("--format belongs to list."));
        FieldChoice only;
        QString error;
        if (parser.isSet(onlyOption)) {
            only = FieldChoice{false, false, false};
            for (const QString &list : parser.values(onlyOption)) {
                if (!readFieldChoice(list, &only, &error))
                    return usageError(error);
            }
        }
        if (parser.values(baseOption).size() > 1)
            return usageError(QStringLiteral("--base is given more than once: name one base."));
        const QString base = parser.value(baseOption);
        if (parser.isSet(baseOption) && base.isEmpty())
            return usageError(QStringLiteral("--base names no file: name the untouched copy of "
                                             "the game file."));
        return apply(arguments.at(1), arguments.at(2), base,
                     {parser.isSet(dryRunOption), parser.isSet(forceOption), only});
    }
    return usageError(command.isEmpty() ? QStringLiteral("Name a command: list or apply.")
                                        : QStringLiteral("Unknown command %1: use list or apply.")
                                              .arg(zelmor::quotedText(command)));
}
