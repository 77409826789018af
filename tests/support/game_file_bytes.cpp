#include "game_file_bytes.h"

#include "test_files.h"
#include "wesys_fixture.h"

#include <QFile>
#include <QtEndian>

#include <sys/stat.h>

namespace zelmor::test {

QByteArray unpackGameFile(const QString &path)
{
    const QByteArray packed = readFile(path);
    if (packed.size() < 16)
        return "<not a container>";
    const quint32 rawLength = qFromLittleEndian<quint32>(packed.constData() + 12);
    return wesys_fixture::inflateStream(packed.mid(16), rawLength);
}

quint64 inodeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

int modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace zelmor::test
