#pragma once

#include <QByteArray>
#include <QString>

namespace zelmor {

// Replaces the file at target with bytes so that it is always either the old file or the new one,
// whole: the bytes go to a new file beside target, are read back, and only when it holds exactly
// them is it renamed over target, with target's permissions. QSaveFile alone is not enough: when
// a file-size limit cuts a write short, its commit() still succeeds and leaves a truncated file
// in the target's place. False, with *why saying what failed, leaves target untouched.
bool replaceFileWhole(const QString &target, const QByteArray &bytes, QString *why);

} // namespace zelmor
