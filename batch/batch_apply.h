#pragma once

#include "interruption.h"
#include "private_copy.h"
#include "tables/table_merge.h"
#include "tables/team_changes.h"
#include "tables/team_merge.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What zelmor-teams does to a game file: unpack it into a private working copy, read the teams,
// write a table of changes into it (tables::writeChanges, the editor's own writers), pack, check
// and replace the game file.
namespace zelmor::batch {

using private_copy::kToolTimeoutMs;
using private_copy::listTeams;

struct ApplyOptions
{
    bool dryRun = false; // find and report the changes, write nothing
    bool force = false;  // apply even while an editor holds the game file's lock
    // The kinds of field taken (--only): from a table's rows, from another game file's fields,
    // and, with a base, from the merge's rows and conflicts alike.
    tables::FieldChoice only;
    // With a base, what a conflict writes (--conflicts): false, the game file's value is kept
    // (yours); true, the source's is taken (theirs). Either way each conflict is listed.
    bool takeTheirs = false;
    int toolTimeoutMs = kToolTimeoutMs;
};

struct ApplyReport
{
    QList<tables::FieldChange> changes; // empty when the table changes nothing
    // With a base: the fields that the source and the game file both changed, to other values,
    // of the kinds taken; each kept the game file's value.
    QList<tables::FieldConflict> conflicts;
    // The conflicts took the source's value (ApplyOptions::takeTheirs): each is in changes too.
    bool conflictsTaken = false;
    // A copy of the game file's untouched copy could not be kept before it was replaced
    // (game_file::replaceChecked's warning): said, though the run succeeded. Empty otherwise.
    QString keepWarning;
    // The table's new values that cannot be written (tables::checkValues); the run then fails.
    tables::TableProblems problems;
    QStringList notes; // worth telling, but no failure
    // What could not be removed afterwards (a private file, a tool's unfinished file), in
    // sentences that say what to do; empty when nothing. Also in the error or the notes.
    QString leftBehind;
};

// Whether gameFile is a packed game file by its header (and a regular file), before anything else
// is done with it: no lock is taken and no source read for a file that is none. source: the
// other file named (an apply's source), when there is one: a game file there says the arguments
// may be swapped. False with *error, which names the file, says what to do and that nothing was
// changed.
bool checkGameFile(const QString &gameFile, const QString &source, QString *error);

// Another game file that the changes come from, and its unpacked data: its teams must be like the
// game file's (team_source::checkHoldsTeams). Without a base, the changes are every field in
// which its teams differ (tables::rowsFromGameFile); with a base, an untouched copy of the game
// file that the source was made from (checked the same way), they are only the fields that the
// source changed from the base and the game file did not (tables::mergeFromBase).
struct SourceGameFile
{
    QString path;
    QByteArray unpacked;
    QString basePath; // empty: no base
    QByteArray baseUnpacked;
};

// The base of a table of changes (--base or --untouched with a table as the source): an untouched
// copy of the game file, checked as a source game file's base is; the table's rows are then
// merged from it (tables::mergeTableFromBase), so that a friend's full table takes only what the
// friend changed from it.
struct TableBase
{
    QString path;
    QByteArray unpacked;
};

// Applies checked changes to the game file, all or nothing: a new value that cannot be written
// (tables::checkValues against the unpacked game file) fails the run with report->problems;
// tables::writeChanges writes them into the private copy (a dry run only compares,
// tables::compareChanges). The game file is replaced (game_file::replaceChecked, as the editor's
// Save does) only when a value changes, and not in a dry run; the game file's lock
// (game_file::Lock) is held meanwhile. A dry run works in a temporary folder, an apply beside the
// game file (PrivateCopy::Place).
//
// Refused, with nothing written, when the game file is missing or read-only, when its lock
// cannot be written, when a live editor holds the lock (its next Save would undo these changes)
// unless options.force, or when another zelmor-teams holds it (even with options.force: two
// replacements must never race); a dry run takes no lock. A working copy GAME_FILE.unzlib without
// a live lock is no open editor: it is left alone, with a note. False with *error (naming the
// file or the tool's command) on any failure or interruption; the game file is then unchanged.
// The private files are removed on every path; those that an earlier run on the game file left
// when it was ended are removed once the batch lock is taken, with a note.
//
// The caller has checked the game file first (checkGameFile). changes: a table's rows; ignored
// for a game-file source, whose rows are worked out here against the game file's unpacked data.
// source: another game file that the changes come from, refused (as is its base) before any
// change is planned when its teams are not like the game file's; null for a table. tableBase: the
// base of a table's rows, refused as a source's base is; null for none (and for a game file, whose
// base is in source). Only the kinds of field that options.only names are taken; a conflict keeps
// the game file's value unless options.takeTheirs. The game file's untouched copy is kept before
// it is replaced (game_file::replaceChecked); report->keepWarning says when it could not be.
bool applyChanges(const QString &gameFile, const QString &toolPath,
                  const QList<tables::TeamChange> &changes, const ApplyOptions &options,
                  ApplyReport *report, QString *error, const SourceGameFile *source = nullptr,
                  const TableBase *tableBase = nullptr);

// The closing line of an apply or a dry run. sourceGameFile: the game file the changes were taken
// from, empty for a table; only: the kinds of field that were taken (--only), at least one;
// baseFile: the source's base, empty when none (sourceGameFile then names the source, a table
// too). It counts the conflicts, which kept the game file's value or took the source's
// (report.conflictsTaken).
QString summarize(const ApplyReport &report, const QString &gameFile, bool dryRun,
                  const QString &sourceGameFile = QString(),
                  const tables::FieldChoice &only = tables::FieldChoice(),
                  const QString &baseFile = QString());

} // namespace zelmor::batch
