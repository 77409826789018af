#pragma once

#include "batch_apply.h"

#include <QString>
#include <QStringList>

// zelmor-teams' command line read into what a run does, before anything is read or written: the
// command, its files and its options, each checked for its own command.
namespace zelmor::batch {

struct CommandLine
{
    enum class Command { Help, Version, List, Apply, Untouched };
    Command command = Command::Help;
    QString helpText; // Help: the text to print
    QString gameFile; // List, Apply, Untouched
    QString format;   // List: table, csv or json
    QString source;   // Apply: a table of changes or another game file
    // Apply: the source's untouched copy (--base); List: the file whose teams the listed ones are
    // compared with (--changed-since). Empty: none, or the kept copy (untouched).
    QString base;
    // Apply, List: the base is the game file's kept untouched copy (--untouched), found once the
    // game file is checked.
    bool untouched = false;
    bool keepNow = false; // Untouched: keep the game file as it is now (--keep-now)
    ApplyOptions options; // Apply: --dry-run, --force, --only and --conflicts
};

// Reads arguments (the program's name first, as QCoreApplication::arguments() gives them) into
// *line. False with *error, a usage error in one sentence, when they name no command, an unknown
// one, the wrong files for it, an option of another command or a value it cannot take.
bool parseCommandLine(const QStringList &arguments, CommandLine *line, QString *error);

} // namespace zelmor::batch
