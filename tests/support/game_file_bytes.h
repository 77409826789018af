#pragma once

#include <QByteArray>
#include <QString>

namespace zelmor::test {

// What the game file at path unpacks to, or "<not a container>" / "<inflate failed>".
QByteArray unpackGameFile(const QString &path);

// The file's inode (on Windows its file index): a file replaced by a rename gets a new one, a
// file rewritten in place keeps its own. 0 when the file does not exist.
quint64 inodeOf(const QString &path);

#ifndef Q_OS_WIN
// The file's permission bits (0640 and the like), a link followed; -1 when it does not exist.
int modeOf(const QString &path);
#endif

} // namespace zelmor::test
