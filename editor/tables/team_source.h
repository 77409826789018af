#pragma once

#include "team_changes.h"
#include "team_data_layout.h"

#include <QByteArray>
#include <QString>

// What a file named as the source of changes is: a table of changes, or another game file whose
// teams are taken. Both programs read a source here, so that a file is taken for the same thing
// wherever it is named: by its content, never by its name.
namespace zelmor::team_source {

enum class Kind {
    Table,    // a table of changes (tables::readChanges reads it)
    GameFile, // a packed game file: its teams, unpacked through a private copy
};

// The most read of a source: a packed game file unpacks to at most
// layout::kMaxWorkingCopySize bytes, and packing never adds more than a little to that.
constexpr qint64 kMaxGameFileSize = layout::kMaxWorkingCopySize + (qint64(1) << 20);

// What a file is named as: the source of changes, or the base of a game-file source (an untouched
// copy of the game file that the source was made from, whose differences from the source are the
// changes). A base must be a game file; its refusals name it as the base and say what to name.
enum class NamedAs { Source, Base };

struct Source
{
    QString path;
    Kind kind = Kind::Table;
    QByteArray bytes; // the whole file as it was read
};

// Reads the file at path whole, once (user_file::readRegularFile: only a regular file, at most
// kMaxGameFileSize bytes), and tells what it is: a game file when it starts with a packed game
// file's header (packedHeaderProblem), whatever its name; else a table, which is bound by
// tables::kMaxTableSize as any table is. A file named ".bin" that is no game file is refused with
// its cause rather than read as a table: its name says it was meant as a game file. A file of a
// kind that people name by mistake (tables::nonTableKind: an image, a document, an archive) is
// refused as neither a table nor a game file, whatever its name. As a base (NamedAs::Base),
// whatever is no game file is refused so, whatever its name. False with *error, which names the
// file and says what to do.
bool readSource(const QString &path, Source *source, QString *error,
                NamedAs role = NamedAs::Source);

// Why baseFile cannot be the base of a merge of sourceFile into gameFile, asked of the system
// (user_file::isSameFile, so a link or other capitals count): it names the game file or the
// source itself. Empty when it can be. Both programs refuse such a base before reading it.
QString baseNamesAnother(const QString &gameFile, const QString &sourceFile,
                         const QString &baseFile);

// The sentence that follows every refusal of a source, before anything was changed: " Nothing was
// written to GAME_FILE." (with its leading space; the name as shown).
QString nothingWritten(const QString &gameFile);

// How many of a source game file's names must read as names (ended by a zero inside the name's
// field, present, and without a control character) for its teams to be taken: more than half. The
// game names every one of its teams, and a game file that people share holds at most a few odd
// names; the game's other packed files read as a few names at most (zeros read as empty names,
// other records as control bytes).
constexpr int kMinNamesRead = layout::kTeamCount / 2 + 1;

// Whether another game file, whose unpacked data is `unpacked`, holds teams that may be taken
// into the game file gameFile, whose working copy holds workingCopySize bytes: the same kind of
// file, its unpacked data exactly as long, and at least kMinNamesRead of its names read as names.
// False, with *error naming the source and saying both sizes or how many names read, and the
// route that always works (a table of its teams); the caller says what became of gameFile.
// Checked before any change is planned. Names as shown (shownPath). As a base (NamedAs::Base), the
// refusal names the file as the base and says to name the untouched copy instead.
bool checkHoldsTeams(const QString &sourceFile, const QByteArray &unpacked, qint64 workingCopySize,
                     const QString &gameFile, QString *error, NamedAs role = NamedAs::Source);

} // namespace zelmor::team_source
