#include "file_replace.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <filesystem>
#include <system_error>

#include <unistd.h>
#endif

namespace zelmor {

namespace {

#ifdef Q_OS_WIN
QString windowsErrorText(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString out = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    ::LocalFree(text);
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("Windows error %1").arg(error) : out;
}

bool flushToDisk(QFile &file)
{
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle())));
}

// Windows' rename() refuses an existing target; MoveFileEx replaces it in one step, and
// WRITE_THROUGH returns only once the move is on the disk. The attributes a user or the game may
// have set (hidden, system, archive) go over to the new file first.
bool moveOver(const QString &from, const QString &target, QString *why)
{
    const auto source = reinterpret_cast<const wchar_t *>(from.utf16());
    const auto destination = reinterpret_cast<const wchar_t *>(target.utf16());
    const DWORD attributes = ::GetFileAttributesW(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(source, attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                   FILE_ATTRIBUTE_ARCHIVE |
                                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    if (::MoveFileExW(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = ::GetLastError();
    // The game keeps its data files open while it runs, without sharing them for replacement.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        error == ERROR_ACCESS_DENIED)
        *why = QStringLiteral("another program has the file open (%1); close the game, then "
                              "save again")
                   .arg(windowsErrorText(error));
    else
        *why = windowsErrorText(error);
    return false;
}
#else
bool flushToDisk(QFile &file)
{
    return ::fsync(file.handle()) == 0;
}

bool moveOver(const QString &from, const QString &target, QString *why)
{
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(target).toStdString(), failed);
    if (failed)
        *why = QString::fromLocal8Bit(failed.message());
    return !failed;
}
#endif

} // namespace

bool createUniqueFile(const QString &prefix, const QString &suffix, QFile *file, QString *why)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(
                kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        file->setFileName(name + suffix);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!file->exists()) {
            *why = file->errorString();
            return false;
        }
    }
    *why = QStringLiteral("no new file name was free");
    return false;
}

bool replaceFileWhole(const QString &target, const QByteArray &bytes, QString *why)
{
    // Read before the slow part: a target that went away meanwhile reads as mode 0, which would
    // leave a game file nobody may read. No target at all: the new file keeps its own mode.
    const QFileDevice::Permissions mode = QFile::permissions(target);
    QFile temp;
    if (!createUniqueFile(target + QLatin1Char('.'), QString(), &temp, why))
        return false;
    auto removeTemp = qScopeGuard([&temp] {
        temp.close();
        temp.remove();
    });
    if (temp.write(bytes) != bytes.size() || !temp.flush() || !flushToDisk(temp)) {
        *why = temp.errorString();
        return false;
    }
    temp.close();
    QFile check(temp.fileName());
    if (!check.open(QIODevice::ReadOnly) || check.readAll() != bytes) {
        *why = QStringLiteral("the new file could not be written whole (is the disk full?)");
        return false;
    }
    check.close();
    if (mode)
        QFile::setPermissions(temp.fileName(), mode);
    if (!moveOver(temp.fileName(), target, why))
        return false;
    removeTemp.dismiss();
    return true;
}

} // namespace zelmor
