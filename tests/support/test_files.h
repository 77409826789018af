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

} // namespace zelmor::test
