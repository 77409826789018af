#include "file_replace.h"

#include "shown_path.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace zelmor {

namespace {

std::function<void(const QString &)> &afterWriteHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

#ifdef Q_OS_WIN
// Antivirus programs and the search indexer open a new file for a moment; the game holds its
// files open for as long as it runs. Only the second should end in a message.
constexpr qint64 kSharingRetryMs = 2000;
constexpr unsigned long kSharingRetryStepMs = 100;

const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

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

// A folder under Program Files, or one whose permissions leave the user out: nothing the game
// does, and nothing a retry mends.
QString folderRefusal(const QString &path, DWORD error)
{
    return QStringLiteral("Windows does not let you write in the folder %1 (%2)")
        .arg(shownPath(QFileInfo(path).absolutePath()), windowsErrorText(error));
}

// QFile's message has lost the error code by the time it arrives; asking Windows once more for
// the same new file tells a folder that refuses the user from other faults.
QString whyNotCreated(const QString &path, const QString &qtWhy, ReplaceRefusal *refusal)
{
    const HANDLE handle = ::CreateFileW(wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return qtWhy;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED)
        return qtWhy;
    *refusal = ReplaceRefusal::NoRight;
    return folderRefusal(path, error);
}

bool flushToDisk(QFile &file)
{
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle())));
}

void clearSystemError()
{
    ::SetLastError(ERROR_SUCCESS);
}

int lastSystemError()
{
    return int(::GetLastError());
}

QString systemErrorText(int error)
{
    return windowsErrorText(DWORD(error));
}

QString fullDiskWhy(int error, const QString &folder)
{
    if (DWORD(error) != ERROR_DISK_FULL && DWORD(error) != ERROR_HANDLE_DISK_FULL)
        return QString();
    return QStringLiteral("the drive that holds the folder %1 is full (%2)")
        .arg(shownPath(folder), windowsErrorText(DWORD(error)));
}

QString readOnlyWhy()
{
    return QStringLiteral("it is read-only (its Read-only attribute is set; clear it in the "
                          "file's Properties)");
}

// While another program holds the file, the window that asked stays responsive: the wait runs
// the event loop, without user input (a click or a close waits until the replacement is over).
void waitForRetry(unsigned long ms)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread()) {
        QEventLoop loop;
        QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
        // A loop that ends at once (the program is quitting) must not turn the retry into a
        // busy loop.
        QElapsedTimer waited;
        waited.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (waited.elapsed() >= qint64(ms))
            return;
        ms -= static_cast<unsigned long>(waited.elapsed());
    }
    QThread::msleep(ms);
}

// Windows answers "access denied" both for a file that another program has open and for one the
// user may not change; opening the file for deletion, sharing everything, tells them apart.
ReplaceRefusal refusalOf(DWORD error, const QString &target)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return ReplaceRefusal::InUse;
    if (error != ERROR_ACCESS_DENIED)
        return ReplaceRefusal::Other;
    const DWORD attributes = ::GetFileAttributesW(wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return ReplaceRefusal::ReadOnly;
    const HANDLE probe =
        ::CreateFileW(wide(target), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        return ReplaceRefusal::InUse;
    }
    switch (::GetLastError()) {
    case ERROR_SHARING_VIOLATION:
        return ReplaceRefusal::InUse;
    case ERROR_ACCESS_DENIED:
        return ReplaceRefusal::NoRight;
    default:
        return ReplaceRefusal::Other;
    }
}

// Windows' rename() refuses an existing target; MoveFileEx replaces it in one step, and
// WRITE_THROUGH returns only once the move is on the disk.
bool moveOver(const QString &from, const QString &target, QString *why, ReplaceRefusal *refusal)
{
    // New content: backup programs look for the archive attribute. What a user or the game set
    // on the old file to hide it or keep it out of the index stays.
    const DWORD old = ::GetFileAttributesW(wide(target));
    const DWORD kept = old == INVALID_FILE_ATTRIBUTES
                           ? 0
                           : old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    ::SetFileAttributesW(wide(from), kept | FILE_ATTRIBUTE_ARCHIVE);

    QElapsedTimer clock;
    clock.start();
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        if (::MoveFileExW(wide(from), wide(target),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        error = ::GetLastError();
        *refusal = refusalOf(error, target);
        if (*refusal != ReplaceRefusal::InUse || clock.elapsed() >= kSharingRetryMs)
            break;
        waitForRetry(kSharingRetryStepMs);
    }
    switch (*refusal) {
    case ReplaceRefusal::InUse:
        *why =
            QStringLiteral("another program has the file open (%1)").arg(windowsErrorText(error));
        break;
    case ReplaceRefusal::ReadOnly:
        *why = readOnlyWhy();
        break;
    case ReplaceRefusal::NoRight:
        *why = folderRefusal(target, error);
        break;
    case ReplaceRefusal::None:
    case ReplaceRefusal::Other:
    case ReplaceRefusal::DiskFull:
        *refusal = ReplaceRefusal::Other;
        *why = windowsErrorText(error);
        break;
    }
    return false;
}
#else
QString whyNotCreated(const QString &, const QString &qtWhy, ReplaceRefusal *)
{
    return qtWhy;
}

bool flushToDisk(QFile &file)
{
    return ::fsync(file.handle()) == 0;
}

void clearSystemError()
{
    errno = 0;
}

int lastSystemError()
{
    return errno;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fullDiskWhy(int error, const QString &folder)
{
    if (error == ENOSPC)
        return QStringLiteral("the disk that holds the folder %1 is full (%2)")
            .arg(shownPath(folder), systemErrorText(error));
    if (error == EDQUOT)
        return QStringLiteral("your disk quota on the disk that holds the folder %1 is used up "
                              "(%2)")
            .arg(shownPath(folder), systemErrorText(error));
    return QString();
}

QString readOnlyWhy()
{
    return QStringLiteral("it is read-only (its owner may not write it; chmod u+w gives the "
                          "right back)");
}

bool moveOver(const QString &from, const QString &target, QString *why, ReplaceRefusal *)
{
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(target).toStdString(), failed);
    if (failed) {
        *why = QString::fromLocal8Bit(failed.message());
        return false;
    }
    // The rename lives in the folder; until the folder is on the disk, a power cut may bring the
    // old file back after "Saved". The file has been replaced either way: a folder that cannot
    // be synced (some file systems refuse) is left to the system's own write-back.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
#endif

} // namespace

namespace {

// Why a write to file failed, just after it failed: Qt's own text says "Unknown error" for a
// write that the disk cut short, so the system's error decides where Qt has none, and a full
// disk is named as such.
QString whyNotWritten(const QFileDevice &file, int systemError, ReplaceRefusal *refusal)
{
    const QString full = fullDiskWhy(systemError, QFileInfo(file.fileName()).absolutePath());
    if (!full.isEmpty()) {
        *refusal = ReplaceRefusal::DiskFull;
        return full;
    }
    const QString qtWhy = file.errorString();
    if (systemError != 0 &&
        (file.error() == QFileDevice::NoError || qtWhy.isEmpty() || qtWhy == QFile().errorString()))
        return systemErrorText(systemError);
    return qtWhy;
}

// A symbolic link's final target (also one that does not exist yet); path itself otherwise.
// Empty when the links go round in a circle.
QString followLinks(const QString &path)
{
    QString followed = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(followed);
        if (!info.isSymbolicLink())
            return followed;
        followed = info.symLinkTarget();
    }
    return QString();
}

bool createUnique(const QString &prefix, const QString &suffix, QFile *file, QString *why,
                  ReplaceRefusal *refusal)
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
            *why = whyNotCreated(file->fileName(), file->errorString(), refusal);
            return false;
        }
    }
    *why = QStringLiteral("no new file name was free");
    return false;
}

bool writeAll(QFileDevice &file, const QByteArray &bytes, QString *why, ReplaceRefusal *refusal)
{
    clearSystemError();
    // A write that the disk cuts short reports no error of its own; the next one does.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            *why = whyNotWritten(file, lastSystemError(), refusal);
            return false;
        }
        done += written;
    }
    if (!file.flush()) {
        *why = whyNotWritten(file, lastSystemError(), refusal);
        return false;
    }
    return true;
}

} // namespace

bool createUniqueFile(const QString &prefix, const QString &suffix, QFile *file, QString *why)
{
    ReplaceRefusal ignored = ReplaceRefusal::None;
    return createUnique(prefix, suffix, file, why, &ignored);
}

bool writeWhole(QFileDevice &file, const QByteArray &bytes, QString *why)
{
    ReplaceRefusal ignored = ReplaceRefusal::None;
    return writeAll(file, bytes, why, &ignored);
}

bool replaceFileWhole(const QString &target, const QByteArray &bytes, QString *why,
                      ReplaceRefusal *refusal)
{
    ReplaceRefusal ignored = ReplaceRefusal::None;
    if (!refusal)
        refusal = &ignored;
    *refusal = ReplaceRefusal::Other;
    // A link stays a link: what it leads to is what its readers read.
    const QString real = followLinks(target);
    if (real.isEmpty()) {
        *why = QStringLiteral("it is a symbolic link that leads round in a circle");
        return false;
    }
    // Read before the slow part: a target that went away meanwhile reads as mode 0, which would
    // leave a file nobody may read. No target at all: the new file keeps its own mode.
    const QFileDevice::Permissions mode = QFile::permissions(real);
    // A read-only file is one its owner wants kept; the rename would go past that on Linux, and
    // on Windows fail after the new file had taken the attribute.
    if (QFileInfo::exists(real) && !(mode & QFileDevice::WriteOwner)) {
        *refusal = ReplaceRefusal::ReadOnly;
        *why = readOnlyWhy();
        return false;
    }
    QFile temp;
    if (!createUnique(real + QLatin1Char('.'), QString(), &temp, why, refusal))
        return false;
    auto removeTemp = qScopeGuard([&temp, why] {
        temp.close();
        // A new file that kept a read-only mode cannot be deleted on Windows.
        QFile::setPermissions(temp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!temp.remove())
            *why += QStringLiteral("; the new file %1 could not be deleted (%2): delete it by "
                                   "hand")
                        .arg(shownPath(temp.fileName()), temp.errorString());
    });
    if (!writeAll(temp, bytes, why, refusal))
        return false;
    clearSystemError();
    if (!flushToDisk(temp)) {
        *why = whyNotWritten(temp, lastSystemError(), refusal);
        return false;
    }
    temp.close();
    if (afterWriteHook())
        afterWriteHook()(temp.fileName());
    QFile check(temp.fileName());
    if (!check.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("the new file %1 cannot be read back (%2)")
                   .arg(shownPath(temp.fileName()), check.errorString());
        return false;
    }
    const bool same = check.readAll() == bytes;
    check.close();
    if (!same) {
        *why = QStringLiteral("the new file beside it did not read back as it was written (is "
                              "the disk full or failing?)");
        return false;
    }
    if (mode)
        QFile::setPermissions(temp.fileName(), mode);
    if (!moveOver(temp.fileName(), real, why, refusal))
        return false;
    removeTemp.dismiss();
    *refusal = ReplaceRefusal::None;
    return true;
}

void setReplaceAfterWriteHookForTests(std::function<void(const QString &newFile)> hook)
{
    afterWriteHook() = std::move(hook);
}

} // namespace zelmor
