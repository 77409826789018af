/*
 * Turns the program's argument list into a CommandLine that says which command to run and with
 * what. One Options object is registered with the Qt parser and then handed to the checks of the
 * chosen command, so an option is looked up exactly as it was declared. The Qt parser knows
 * nothing of which option belongs to which command, so each command's function counts its
 * arguments and refuses the options of the others. The base options of list and apply go through
 * one shared check. Nothing here opens a file or prints: a refusal comes back as false with a
 * sentence in *error.
 */
#include "command_line.h"

#include "shown_text.h"

#include <QCommandLineParser>
#include <QPair>

#include <algorithm>

namespace zelmor::batch {

namespace {

using Command = CommandLine::Command;

// The text states rules that the functions below enforce, such as the accepted formats and which
// options exclude each other, so a change in one needs the same change in the other. Its line
// breaks and indents are set by hand.
const QString kDescription =
    QStringLiteral("Lists the teams of a game file (unnamed_1165.bin), or applies a table of\n"
                   "changes, or the teams of another game file, to it in one step.\n\n"
                   "  list GAME_FILE [--format table|csv|json]\n"
                   "        [--changed-since BASE | --untouched]\n"
                   "      Prints the 325 teams: index, name, short name and slot. With\n"
                   "      --changed-since BASE (or --untouched: the kept untouched copy), only\n"
                   "      the teams that differ from BASE, each with only the fields that\n"
                   "      differ: a table of your changes alone, which gives your teams when\n"
                   "      applied to a copy of BASE.\n"
                   "  apply GAME_FILE SOURCE [--base BASE | --untouched] [--only FIELDS]\n"
                   "        [--conflicts yours|theirs] [--dry-run] [--force]\n"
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
                   "      With --base BASE, the untouched copy of the game file that SOURCE\n"
                   "      (a friend's patch or full table, say) was made from, only the\n"
                   "      fields SOURCE changed from BASE are written, so that your own\n"
                   "      changes stay. A field that GAME_FILE changed too, to another\n"
                   "      value, is a conflict: GAME_FILE's value is kept (--conflicts\n"
                   "      theirs takes SOURCE's), and the conflict is listed (base, yours:\n"
                   "      GAME_FILE's, theirs: SOURCE's). BASE is only read, and is checked\n"
                   "      as a source game file is. --untouched takes the kept untouched copy\n"
                   "      of GAME_FILE as BASE.\n"
                   "  untouched GAME_FILE [--keep-now]\n"
                   "      Prints where the untouched copy of GAME_FILE is kept: the game file\n"
                   "      as it was before either program first replaced it, kept then in\n"
                   "      your data folder. --keep-now keeps GAME_FILE as it is now instead\n"
                   "      (after a new official patch, say).\n\n"
                   "Exit status: 0 done, 1 refused, failed or no untouched copy kept, 2 usage\n"
                   "error.");

// The options, each said once for the parser and for the checks of the commands.
struct Options
{
    // The default means that value() gives table when the option is absent, while isSet() stays
    // false. parseList can therefore check the value without asking first, and the other commands
    // can still tell that --format was typed.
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
    // May be repeated, so it is read with values(): value() would give the last one alone.
    QCommandLineOption only{
        QStringLiteral("only"),
        QStringLiteral("apply: take only these kinds of field, a comma-separated subset of "
                       "name, short and slot (or names, shorts, short names, slots; default: "
                       "all). Given more than once, every kind named is taken."),
        QStringLiteral("fields")};
    QCommandLineOption base{
        QStringLiteral("base"),
        QStringLiteral("apply: the untouched copy of the game file that SOURCE was made from: "
                       "only what SOURCE changed from it is written."),
        QStringLiteral("file")};
    QCommandLineOption untouched{
        QStringLiteral("untouched"),
        QStringLiteral("apply, list: the game file's kept untouched copy is the base (as "
                       "--base or --changed-since names one).")};
    // Has no default value, so that isSet() shows whether the user asked for it; parseApply treats
    // its absence as yours.
    QCommandLineOption conflicts{
        QStringLiteral("conflicts"),
        QStringLiteral("apply, with a base: what a field that both changed gets, yours (the "
                       "game file's value, the default) or theirs (the source's)."),
        QStringLiteral("yours|theirs")};
    QCommandLineOption changedSince{
        QStringLiteral("changed-since"),
        QStringLiteral("list: only the teams, and their fields, that differ from this game "
                       "file's."),
        QStringLiteral("file")};
    QCommandLineOption keepNow{
        QStringLiteral("keep-now"),
        QStringLiteral("untouched: keep the game file as it is now as its untouched copy, in "
                       "place of the one kept.")};
};

// Must run before parse(): an option that is not registered here makes parsing fail as unknown. A
// new member of Options has to be added to the list below as well.
void describe(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.format, options.dryRun, options.force, options.only, options.base,
                       options.untouched, options.conflicts, options.changedSince,
                       options.keepNow});
    // Positional arguments are declared for the help text alone. Qt does not check how many were
    // given, which is why each command counts them itself.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, apply or untouched."));
    parser.addPositionalArgument(QStringLiteral("GAME_FILE"), QStringLiteral("The game file."));
    // The brackets in the syntax mark it as optional in the usage line, since apply alone takes a
    // third argument.
    parser.addPositionalArgument(
        QStringLiteral("SOURCE"),
        QStringLiteral("apply: the table of changes (CHANGES.csv) or another game file."),
        QStringLiteral("[SOURCE]"));
}

// The words --only takes for each kind of field: the column's name, and the window's words for
// it, in the singular and the plural, in any capitals.
const QList<QPair<QString, QStringList>> kFieldWords = {
    {QStringLiteral("name"), {"name", "names"}},
    {QStringLiteral("short"), {"short", "shorts", "short name", "short names"}},
    {QStringLiteral("slot"), {"slot", "slots"}},
};

const QString kFieldWordsHint =
    QStringLiteral("name any of name, short and slot (or names, shorts, short names, slots), "
                   "separated by commas.");

// Adds the kinds of field that one --only names (a comma-separated list of kFieldWords) to
// *choice: given more than once, --only takes every kind that any of them names. False, with
// *error, when it names another or none.
bool readFieldChoice(const QString &list, tables::FieldChoice *choice, QString *error)
{
    // Checked before the split, because splitting an empty text still gives one empty item, which
    // would be reported as an unknown field with no name.
    if (list.trimmed().isEmpty()) {
        *error = QStringLiteral("--only names no field: ") + kFieldWordsHint;
        return false;
    }
    // Empty items are kept by the split, so "name," is refused as naming an unknown field. Items
    // before a bad one have already been added to *choice by then: after false, the caller must
    // not use it.
    for (const QString &item : list.split(QLatin1Char(','))) {
        // "short  names" as typed, or as a shell's quoting left it: one word as the window says it.
        const QString field = item.simplified().toLower();
        // Finds the row whose accepted words contain the typed one. For example, " Short  Names"
        // becomes "short names", matches the second row, and is passed on as "short".
        const auto known = std::find_if(kFieldWords.begin(), kFieldWords.end(),
                                        [&](const auto &w) { return w.second.contains(field); });
        if (known == kFieldWords.end()) {
            *error =
                QStringLiteral("Unknown field %1 in --only: ").arg(quotedText(item.trimmed())) +
                kFieldWordsHint;
            return false;
        }
        choice->add(known->first);
    }
    return true;
}

// The base of a command (apply's --base, list's --changed-since: named), or the kept untouched
// copy (--untouched), into *line: at most one of them, named once. False, with *error, otherwise.
bool readBase(const QCommandLineParser &parser, const QCommandLineOption &named,
              const QCommandLineOption &untouched, CommandLine *line, QString *error)
{
    // Gives the name as the user types it, --base or --changed-since, so that the same messages
    // serve both commands.
    const QString option = QStringLiteral("--") + named.names().constFirst();
    // value() would silently take the last of several, and the user might believe that another
    // base was in use.
    if (parser.values(named).size() > 1) {
        *error = QStringLiteral("%1 is given more than once: name one base.").arg(option);
        return false;
    }
    const QString base = parser.value(named);
    // value() is empty both when the option is absent and when it was given an empty text, as in
    // --base "". Without isSet() the second case would pass for no base at all, and apply would
    // then take every field that differs.
    if (parser.isSet(named) && base.isEmpty()) {
        *error = QStringLiteral("%1 names no file: name the untouched copy of the game file.")
                     .arg(option);
        return false;
    }
    if (parser.isSet(named) && parser.isSet(untouched)) {
        *error =
            QStringLiteral("%1 and --untouched each name the base: give one of them.").arg(option);
        return false;
    }
    // After success, an empty base with untouched false means that there is no base. parseApply
    // relies on this for --conflicts.
    line->base = base;
    line->untouched = parser.isSet(untouched);
    return true;
}

bool parseList(const QCommandLineParser &parser, const Options &options, CommandLine *line,
               QString *error)
{
    const QStringList arguments = parser.positionalArguments();
    // The command word is itself the first positional argument, so list with one game file makes
    // two.
    if (arguments.size() != 2) {
        *error = QStringLiteral("list takes one game file.");
        return false;
    }
    const QString format = parser.value(options.format);
    // The comparison is exact: CSV in capitals is refused, unlike the words of --only and
    // --conflicts, which are lowered first.
    if (!QStringList{"table", "csv", "json"}.contains(format)) {
        *error =
            QStringLiteral("Unknown format %1: use table, csv or json.").arg(quotedText(format));
        return false;
    }
    // The parser accepts these with any command, so without this check they would be ignored
    // without a word. --untouched is not among them, as list takes it too.
    if (parser.isSet(options.dryRun) || parser.isSet(options.force) || parser.isSet(options.only) ||
        parser.isSet(options.base)) {
        *error = QStringLiteral("--dry-run, --force, --only and --base belong to apply.");
        return false;
    }
    if (parser.isSet(options.conflicts) || parser.isSet(options.keepNow)) {
        *error = QStringLiteral("--conflicts belongs to apply, --keep-now to untouched.");
        return false;
    }
    if (!readBase(parser, options.changedSince, options.untouched, line, error))
        return false;
    line->command = Command::List;
    line->gameFile = arguments.at(1);
    line->format = format;
    return true;
}

bool parseUntouched(const QCommandLineParser &parser, const Options &options, CommandLine *line,
                    QString *error)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2) {
        *error = QStringLiteral("untouched takes one game file.");
        return false;
    }
    // Names the options that this command does not take, so a new option of another command
    // belongs in this list. The default of --format does not trip the check, since isSet() is true
    // only for what was typed.
    for (const QCommandLineOption *other :
         {&options.format, &options.dryRun, &options.force, &options.only, &options.base,
          &options.untouched, &options.conflicts, &options.changedSince}) {
        if (parser.isSet(*other)) {
            *error = QStringLiteral("untouched takes no --%1: only --keep-now.")
                         .arg(other->names().constFirst());
            return false;
        }
    }
    line->command = Command::Untouched;
    line->gameFile = arguments.at(1);
    line->keepNow = parser.isSet(options.keepNow);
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
    // Without --only the choice keeps its default, which summarize also compares with to tell
    // whether every field was taken.
    tables::FieldChoice only;
    if (parser.isSet(options.only)) {
        // Cleared first, so that the kinds named add up from nothing: "--only name --only slot"
        // ends with names and slots taken and short names left out.
        only = tables::FieldChoice{false, false, false};
        for (const QString &list : parser.values(options.only)) {
            if (!readFieldChoice(list, &only, error))
                return false;
        }
    }
    if (parser.isSet(options.changedSince) || parser.isSet(options.keepNow)) {
        *error = QStringLiteral("--changed-since belongs to list, --keep-now to untouched.");
        return false;
    }
    // Has to come before the check of --conflicts, which reads the base and untouched that this
    // call stores in *line.
    if (!readBase(parser, options.base, options.untouched, line, error))
        return false;
    bool takeTheirs = false;
    if (parser.isSet(options.conflicts)) {
        const QStringList values = parser.values(options.conflicts);
        // constLast() cannot meet an empty list here: isSet() is true, and parsing fails when an
        // option that takes a value has none.
        const QString word = values.constLast().trimmed().toLower();
        // Two values are refused even when they agree. "mine" is accepted with the same effect as
        // "yours", as only "theirs" changes takeTheirs.
        if (values.size() > 1 ||
            !QStringList{QStringLiteral("yours"), QStringLiteral("mine"), QStringLiteral("theirs")}
                 .contains(word)) {
            *error = QStringLiteral("--conflicts takes one of yours (the game file's value, the "
                                    "default) and theirs (the source's).");
            return false;
        }
        if (line->base.isEmpty() && !line->untouched) {
            *error = QStringLiteral("--conflicts is for a merge from a base: give --base or "
                                    "--untouched too (without one, the source's every value is "
                                    "taken).");
            return false;
        }
        takeTheirs = word == QLatin1String("theirs");
    }
    line->command = Command::Apply;
    line->gameFile = arguments.at(1);
    line->source = arguments.at(2);
    // Only these four are set from the arguments; whatever else options holds stays as
    // CommandLine() made it.
    line->options.dryRun = parser.isSet(options.dryRun);
    line->options.force = parser.isSet(options.force);
    line->options.only = only;
    line->options.takeTheirs = takeTheirs;
    return true;
}

} // namespace

// The arguments include the program's name first, which parse() skips. *line is reset at the start
// and can be partly filled when a later check fails, so it is meaningful only after true.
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
        // Handled before the command is looked at, so --help works with no command or a wrong one.
        // The text is copied out because the parser ends with this function.
        line->command = Command::Help;
        line->helpText = parser.helpText();
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line->command = Command::Version;
        return true;
    }
    // value(0) gives an empty text when there is no positional argument, where at(0) would be out
    // of range. The error at the end uses this to tell a missing command from an unknown one.
    const QString command = parser.positionalArguments().value(0);
    if (command == QLatin1String("list"))
        return parseList(parser, options, line, error);
    if (command == QLatin1String("apply"))
        return parseApply(parser, options, line, error);
    if (command == QLatin1String("untouched"))
        return parseUntouched(parser, options, line, error);
    *error = command.isEmpty() ? QStringLiteral("Name a command: list, apply or untouched.")
                               : QStringLiteral("Unknown command %1: use list, apply or untouched.")
                                     .arg(quotedText(command));
    return false;
}

} // namespace zelmor::batch
