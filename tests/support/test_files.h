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

// Points the user's data folder, where the untouched copies are kept, at home (a scratch folder
// that outlives the test), for this test and for the programs it starts: QStandardPaths' test
// mode here (under home's ".qttest" on Linux, where HOME becomes home), and XDG_DATA_HOME, which
// the programs started read, at that same folder. Call it before the first use of the folder
// (initTestCase). Returns the data root it chose.
QString useScratchDataFolder(const QString &home);

// Something a user may name where a file is expected, and that no program should read as one:
// "folder", "fifo" (a named pipe, which blocks whoever opens it for reading) or "/dev/zero" (a
// symbolic link to it, which never ends). Why this platform cannot make the entry (the reason a
// test skips with), or null when it can.
const char *cannotMakeNonFile(const QString &entry);
// Makes the entry at path; false when that fails.
bool makeNonFile(const QString &entry, const QString &path);

// Another name for the existing file at path, of one kind: "same path"; "other spelling" (through
// its folder's parent and back, FOLDER/../FOLDER/FILE); "symbolic link" and "hard link" (made
// beside it, named "link to FILE"); "capitals" (the name in capitals, one file on Windows only);
// "short name" (its 8.3 name, on Windows when the volume has one). Empty, with *why set to the
// reason a test skips with, when this platform has no such name or it cannot be made.
QString otherNameOf(const QString &kind, const QString &path, QString *why);

} // namespace zelmor::test
