#pragma once

#include "team_changes.h"

#include <QByteArray>
#include <QString>

// What a file named as the source of changes is: a table of changes, or another game file whose
// teams are taken. Both programs read a source here, so that a file is taken for the same thing
// wherever it is named: by its content, never by its name.
namespace zelmor::team_source {

enum class Kind {
    Table,    // a table of changes (tables::readChanges reads it)
    GameFile, // a packed game file: its teams, unpacked through a private copy
    Edits,    // the values typed or pasted into the window's grid of teams (tables::TeamGrid)
};

// The most read of a source: a packed game file unpacks to at most
// tables::kMaxWorkingCopySize bytes, and packing never adds more than a little to that.
constexpr qint64 kMaxGameFileSize = tables::kMaxWorkingCopySize + (qint64(1) << 20);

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
// its cause rather than read as a table: its name says it was meant as a game file. False with
// *error, which names the file and says what to do.
bool readSource(const QString &path, Source *source, QString *error);

} // namespace zelmor::team_source
