/*
 * Lets tests check both what a game file holds and whether the file on disk is still the same one.
 * For the second, a test takes an identity before an operation and another after it, then compares
 * them. Failures come back as marker values, not as separate errors.
 */
#include "game_file_bytes.h"

#include "test_files.h"
#include "wesys_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace zelmor::test {

QByteArray unpackGameFile(const QString &path)
{
    const QByteArray packed = readFile(path);
    if (packed.size() < 16)
        return "<not a container>";
    // Bytes 12 to 15 hold the unpacked length, lowest byte first: 10 27 00 00 means 10000. The
    // stream follows at byte 16.
    const quint32 rawLength = qFromLittleEndian<quint32>(packed.constData() + 12);
    return wesys_fixture::inflateStream(packed.mid(16), rawLength);
}

quint64 inodeOf(const QString &path)
{
#ifdef Q_OS_WIN
    // Windows' stat() gives no inode; the file index is its counterpart.
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    // The high half must be widened before the shift, as it has only 32 bits: high 1 and low 5
    // give 4294967301.
    return known ? (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
#else
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
#endif
}

FileIdentity identityOf(const QString &path)
{
    const QFileInfo info(path);
    // Two missing files compare equal, while an empty file differs from a missing one by its size,
    // 0 against -1.
    if (!info.exists())
        return {};
    return {inodeOf(path), info.size(), info.lastModified()};
}

char *toString(const FileIdentity &identity)
{
    // Qt Test frees the text with delete[], so it must be a qstrdup() copy.
    return qstrdup(QStringLiteral("inode %1, %2 bytes, modified %3")
                       .arg(identity.inode)
                       .arg(identity.size)
                       .arg(identity.modified.toString(Qt::ISODateWithMs))
                       .toUtf8()
                       .constData());
}

#ifndef Q_OS_WIN
int modeOf(const QString &path)
{
    struct stat info = {};
    // The mask drops the file type: 0100640 becomes 0640.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
#endif

} // namespace zelmor::test
