#pragma once

#include "batch_apply.h"

#include <QString>
#include <QStringList>

// zelmor-teams' command line read into what a run does, before anything is read or written: the
// command, its files and its options, each checked for its own command.
namespace zelmor::batch {

struct CommandLine
{
    enum class Command { Help, Version, List, Apply };
    Command command = Command::Help;
    QString helpText;     // Help: the text to print
    QString gameFile;     // List, Apply
    QString format;       // List: table, csv or json
    QString source;       // Apply: a table of changes or another game file
    QString base;         // Apply: the source's untouched copy (--base); empty: none
    ApplyOptions options; // Apply: --dry-run, --force and --only
};

// Reads arguments (the program's name first, as QCoreApplication::arguments() gives them) into
// *line. False with *error, a usage error in one sentence, when they name no command, an unknown
// one, the wrong files for it, an option of another command or a value it cannot take.
bool parseCommandLine(const QStringList &arguments, CommandLine *line, QString *error);

} // namespace zelmor::batch
