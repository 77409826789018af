#pragma once

#include <QByteArray>
#include <QString>

namespace zelmor::test {

// Replaces the file at path with data; false when that fails.
bool writeFile(const QString &path, const QByteArray &data);

// The whole file, or "<unreadable>" when it cannot be read, so that a missing file never
// compares equal to an expected empty one.
QByteArray readFile(const QString &path);

} // namespace zelmor::test
