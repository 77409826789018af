#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace zelmor {

// Creates and opens for writing a file named prefix + six random letters and digits + suffix
// that did not exist before (never an existing one). Unlike QTemporaryFile, which keeps its file
// open until the object dies, the file can be renamed and deleted by name once *file is closed,
// on Windows too. False, with *why, when no such file can be made.
bool createUniqueFile(const QString &prefix, const QString &suffix, QFile *file, QString *why);

// Replaces the file at target with bytes so that it is always either the old file or the new one,
// whole: the bytes go to a new file beside target, are read back, and only when it holds exactly
// them is it renamed over target, with target's permissions as they were when the call began.
// QSaveFile alone is not enough: when a file-size limit cuts a write short, its commit() still
// succeeds and leaves a truncated file in the target's place. False, with *why saying what
// failed, leaves target untouched.
bool replaceFileWhole(const QString &target, const QByteArray &bytes, QString *why);

} // namespace zelmor
