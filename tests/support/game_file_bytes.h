#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zelmor::test {

// What the game file at path unpacks to, or "<not a container>" / "<inflate failed>".
QByteArray unpackGameFile(const QString &path);

// The file's inode (on Windows its file index): a file replaced by a rename gets a new one, a
// file rewritten in place keeps its own. 0 when the file does not exist.
quint64 inodeOf(const QString &path);

// What tells a file left alone from one that was replaced or rewritten, even with the same
// bytes: its inode (inodeOf), its size and its modification time.
struct FileIdentity
{
    quint64 inode = 0;
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileIdentity &other) const
    {
        return inode == other.inode && size == other.size && modified == other.modified;
    }
};
FileIdentity identityOf(const QString &path);
// For QCOMPARE's message.
char *toString(const FileIdentity &identity);

#ifndef Q_OS_WIN
// The file's permission bits (0640 and the like), a link followed; -1 when it does not exist.
int modeOf(const QString &path);
#endif

} // namespace zelmor::test
