#include "command_line.h"

#include "shown_text.h"

#include <QCommandLineParser>

namespace zelmor::batch {

namespace {

using Command = CommandLine::Command;

const QString kDescription =
    QStringLiteral("Lists the teams of a game file (unnamed_1165.bin), or applies a table of\n"
                   "changes, or the teams of another game file, to it in one step.\n\n"
                   "  list GAME_FILE [--format table|csv|json]\n"
                   "      Prints the 325 teams: index, name, short name and slot.\n"
                   "  apply GAME_FILE SOURCE [--base BASE] [--only FIELDS] [--dry-run] [--force]\n"
                   "      Writes the changes SOURCE makes, all of them or none. SOURCE is a\n"
                   "      table of changes or another game file, told apart by its content.\n"
                   "      A table (CHANGES.csv) has the header index,name,short,slot (columns\n"
                   "      in any order, all but index optional) and a row per team to change;\n"
                   "      an empty cell keeps the value. It may be UTF-8 or Windows-1252, with\n"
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
                   "Exit status: 0 done, 1 refused or failed, 2 usage error.");

// The options, each said once for the parser and for the checks of the commands.
struct Options
{
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("list: the output form, table (default), csv or json."),
        QStringLiteral("form"), QStringLiteral("table")};
    QCommandLineOption dryRun{QStringLiteral("dry-run"),
                              QStringLiteral("apply: show what would change and write nothing.")};
    QCommandLineOption force{
        QStringLiteral("force"),
        QStringLiteral("apply: write even though an editor has the game file open (its "
                       "next Save would undo the changes).")};
    QCommandLineOption only{
        QStringLiteral("only"),
        QStringLiteral("apply: take only these kinds of field, a comma-separated subset of "
                       "name,short,slot (default: all). Given more than once, every kind "
                       "named is taken."),
        QStringLiteral("fields")};
    QCommandLineOption base{
        QStringLiteral("base"),
        QStringLiteral("apply: the untouched copy of the game file that SOURCE, a game file, was "
                       "made from: only what SOURCE changed from it is written."),
        QStringLiteral("file")};
};

void describe(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.format, options.dryRun, options.force, options.only, options.base});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list or apply."));
    parser.addPositionalArgument(QStringLiteral("GAME_FILE"), QStringLiteral("The game file."));
    parser.addPositionalArgument(
        QStringLiteral("SOURCE"),
        QStringLiteral("apply: the table of changes (CHANGES.csv) or another game file."),
        QStringLiteral("[SOURCE]"));
}

// Adds the kinds of field that one --only names (a comma-separated subset of name,short,slot) to
// *choice: given more than once, --only takes every kind that any of them names. False, with
// *error, when it names another or none.
bool readFieldChoice(const QString &list, tables::FieldChoice *choice, QString *error)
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
                         .arg(quotedText(field));
            return false;
        }
    }
    return true;
}

bool parseList(const QCommandLineParser &parser, const Options &options, CommandLine *line,
               QString *error)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2) {
        *error = QStringLiteral("list takes one game file.");
        return false;
    }
    const QString format = parser.value(options.format);
    if (!QStringList{"table", "csv", "json"}.contains(format)) {
        *error =
            QStringLiteral("Unknown format %1: use table, csv or json.").arg(quotedText(format));
        return false;
    }
    if (parser.isSet(options.dryRun) || parser.isSet(options.force) || parser.isSet(options.only) ||
        parser.isSet(options.base)) {
        *error = QStringLiteral("--dry-run, --force, --only and --base belong to apply.");
        return false;
    }
    line->command = Command::List;
    line->gameFile = arguments.at(1);
    line->format = format;
    return true;
}

bool parseApply(const QCommandLineParser &parser, const Options &options, CommandLine *line,
                QString *error)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 3) {
        *error = QStringLiteral("apply takes a game file and a source: a table of changes or "
                                "another game file.");
        return false;
    }
    if (parser.isSet(options.format)) {
        *error = QStringLiteral("--format belongs to list.");
        return false;
    }
    tables::FieldChoice only;
    if (parser.isSet(options.only)) {
        only = tables::FieldChoice{false, false, false};
        for (const QString &list : parser.values(options.only)) {
            if (!readFieldChoice(list, &only, error))
                return false;
        }
    }
    if (parser.values(options.base).size() > 1) {
        *error = QStringLiteral("--base is given more than once: name one base.");
        return false;
    }
    const QString base = parser.value(options.base);
    if (parser.isSet(options.base) && base.isEmpty()) {
        *error = QStringLiteral("--base names no file: name the untouched copy of the game file.");
        return false;
    }
    line->command = Command::Apply;
    line->gameFile = arguments.at(1);
    line->source = arguments.at(2);
    line->base = base;
    line->options.dryRun = parser.isSet(options.dryRun);
    line->options.force = parser.isSet(options.force);
    line->options.only = only;
    return true;
}

} // namespace

bool parseCommandLine(const QStringList &arguments, CommandLine *line, QString *error)
{
    *line = CommandLine();
    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // parse(), unlike process(), leaves --help-all to the caller; there are no Qt options to add.
    // The caller writes the help and the version rather than showHelp() and showVersion(), which
    // end the program with status 0 whether or not the text could be written.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        line->command = Command::Help;
        line->helpText = parser.helpText();
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line->command = Command::Version;
        return true;
    }
    const QString command = parser.positionalArguments().value(0);
    if (command == QLatin1String("list"))
        return parseList(parser, options, line, error);
    if (command == QLatin1String("apply"))
        return parseApply(parser, options, line, error);
    *error =
        command.isEmpty()
            ? QStringLiteral("Name a command: list or apply.")
            : QStringLiteral("Unknown command %1: use list or apply.").arg(quotedText(command));
    return false;
}

} // namespace zelmor::batch
