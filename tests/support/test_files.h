#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace zelmor::test {

// Replaces the file at path with data; false when that fails.
bool writeFile(const QString &path, const QByteArray &data);

// The whole file, or "<unreadable>" when it cannot be read, so that a missing file never
// compares equal to an expected empty one.
QByteArray readFile(const QString &path);

// A new temporary folder under the build tree, never under the system's temp folder: tests run
// programs from it, and a temp folder mounted noexec would refuse them. The name pattern is as
// for QTemporaryDir (it must end in XXXXXX); the folder is removed with the object.
std::unique_ptr<QTemporaryDir> makeScratchDir(const QString &pattern = QStringLiteral("XXXXXX"));

// Something a user may name where a file is expected, and that no program should read as one:
// "folder", "fifo" (a named pipe, which blocks whoever opens it for reading) or "/dev/zero" (a
// symbolic link to it, which never ends). Why this platform cannot make the entry (the reason a
// test skips with), or null when it can.
const char *cannotMakeNonFile(const QString &entry);
// Makes the entry at path; false when that fails.
bool makeNonFile(const QString &entry, const QString &path);

} // namespace zelmor::test
