/*
 * Tells what a path leads to and reads regular files under a size limit, with a Windows and a
 * POSIX version of each system call behind common logic. The kindOf() overloads put a file's type
 * into words, and an empty string means nothing speaks against its being a regular file.
 * whatElse() asks this by path, and checkIsFile() turns the answer into a message.
 * readRegularFile() asks it of the handle it has already opened, so the file judged is the very
 * one read, even if the name is given to another file meanwhile.
 */
#include "user_file.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtGlobal>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelmor::user_file {

namespace {

using Outcome = FileRead::Outcome;

// Read in steps of this size, so that a file is held once and never in a buffer of the limit's
// size that it does not need.
constexpr qint64 kReadStep = 64 * 1024;

// These are fragments for the middle of a sentence: checkIsFile() puts them into "... is %3, not a
// file." kMissing is the exception, which it recognises by comparison and gives a sentence of its
// own.
const QString kMissing = QStringLiteral("missing");
const QString kFolder = QStringLiteral("a folder");
const QString kPipe = QStringLiteral("a named pipe (FIFO)");
const QString kDevice = QStringLiteral("a device");

#ifdef Q_OS_WIN
const wchar_t *wide(const QString &path)
{
    // The pointer is into path's own buffer, so it may be used only while that string lives; a
    // temporary passed in lasts to the end of the calling expression.
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

// What an open handle is, in the words of whatElse(); empty for a file on a disk.
QString kindOf(HANDLE handle)
{
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        return kPipe;
    case FILE_TYPE_CHAR:
        return kDevice;
    default:
        return QStringLiteral("not a regular file");
    }
    // An open folder also counts as FILE_TYPE_DISK, so only its attributes tell it from a file.
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(handle, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return kFolder;
    return QString();
}

// Opens without waiting: a pipe's client end is had at once or refused, and a folder opens
// only with FILE_FLAG_BACKUP_SEMANTICS, so that it can be named rather than refused blindly.
HANDLE openForReading(const QString &path, DWORD access)
{
    // Sharing all three kinds of access lets the open succeed beside a program that is writing the
    // file, and lets others rename or delete it while this handle is open.
    return ::CreateFileW(wide(QDir::toNativeSeparators(path)), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool isMissing(DWORD error)
{
    // The first error is a missing last name, the second a missing folder on the way to it.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
#else
QString kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return kFolder;
    if (S_ISFIFO(mode))
        return kPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return kDevice;
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}
#endif

} // namespace

// Empty has two meanings here: a regular file, or a path that could not be looked at for a reason
// other than being missing, such as a denied folder.
QString whatElse(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE handle = openForReading(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE)
        return isMissing(::GetLastError()) ? kMissing : QString();
    const QString kind = kindOf(handle);
    ::CloseHandle(handle);
    return kind;
#else
    struct stat status = {};
    // stat() follows symbolic links, so a link to a folder is "a folder" and a dangling link is
    // missing. ENOTDIR means that a part of the path before its end is a file.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? kMissing : QString();
    return kindOf(status.st_mode);
#endif
}

bool checkIsFile(const QString &path, const QString &what, QString *error)
{
    const QString kind = whatElse(path);
    // A path that could not be examined passes too; opening it later gives the system's own
    // reason.
    if (kind.isEmpty())
        return true;
    *error = kind == kMissing
                 ? QStringLiteral("%1 %2 does not exist.").arg(what, QDir::toNativeSeparators(path))
                 : QStringLiteral("%1 %2 is %3, not a file.")
                       .arg(what, QDir::toNativeSeparators(path), kind);
    return false;
}

// Compares the identity the file system gives, not the spelling, so two hard links or a link and
// its target are the same file. False also when either path cannot be looked up.
bool isSameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    const auto identity = [](const QString &path, BY_HANDLE_FILE_INFORMATION *information) {
        const HANDLE handle = openForReading(path, FILE_READ_ATTRIBUTES);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        const bool ok = ::GetFileInformationByHandle(handle, information) != 0;
        ::CloseHandle(handle);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return identity(a, &first) && identity(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
#else
    struct stat first = {};
    struct stat second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

Qt::CaseSensitivity fileNameCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

QString longPathName(const QString &path)
{
#ifdef Q_OS_WIN
    const std::wstring shortName = QDir::toNativeSeparators(path).toStdWString();
    // With no buffer the call returns the room needed, terminating null included. The second call
    // returns the length without it, so success is less than room; a larger value means the name
    // grew between the calls. A path that does not exist comes back unchanged.
    const DWORD room = ::GetLongPathNameW(shortName.c_str(), nullptr, 0);
    if (room == 0)
        return path;
    std::wstring longName(room, L'\0');
    const DWORD written = ::GetLongPathNameW(shortName.c_str(), longName.data(), room);
    if (written == 0 || written >= room)
        return path;
    longName.resize(written);
    return QDir::fromNativeSeparators(QString::fromStdWString(longName));
#else
    return path;
#endif
}

FileRead readRegularFile(const QString &path, qint64 maxSize, qint64 headSize)
{
    FileRead result;
#ifdef Q_OS_WIN
    const HANDLE handle = openForReading(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
        result.why = qt_error_string(int(::GetLastError()));
        return result;
    }
    const auto closeHandle = qScopeGuard([handle] { ::CloseHandle(handle); });
    result.why = kindOf(handle);
    LARGE_INTEGER size{};
    if (result.why.isEmpty() && ::GetFileSizeEx(handle, &size))
        result.size = size.QuadPart;
    const auto readStep = [handle](char *into, qint64 room) -> qint64 {
        DWORD got = 0;
        // At the end of a file ReadFile succeeds with got at 0, so 0 means the end and -1 a
        // failure, as with read() on POSIX.
        if (!::ReadFile(handle, into, DWORD(room), &got, nullptr))
            return -1;
        return got;
    };
    const auto lastError = [] { return qt_error_string(int(::GetLastError())); };
#else
    // O_NONBLOCK: a named pipe's open would otherwise wait for a writer. A regular file's reads
    // ignore it.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        result.why = qt_error_string(errno);
        return result;
    }
    const auto closeDescriptor = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0) {
        result.why = qt_error_string(errno);
        return result;
    }
    result.why = kindOf(status.st_mode);
    result.size = status.st_size;
    const auto readStep = [descriptor](char *into, qint64 room) -> qint64 {
        for (;;) {
            const ssize_t got = ::read(descriptor, into, size_t(room));
            // A read interrupted by a signal before it got anything is simply repeated.
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
    const auto lastError = [] { return qt_error_string(errno); };
#endif
    if (!result.why.isEmpty()) {
        result.outcome = Outcome::NotAFile;
        return result;
    }
    if (result.size > maxSize) {
        result.outcome = Outcome::TooLarge;
        QByteArray head(qsizetype(std::min(headSize, maxSize)), Qt::Uninitialized);
        qsizetype filled = 0;
        // A single read may return less than asked for. An error or early end only shortens the
        // head; the outcome stays TooLarge.
        while (filled < head.size()) {
            const qint64 got = readStep(head.data() + filled, head.size() - filled);
            if (got <= 0)
                break;
            filled += qsizetype(got);
        }
        head.truncate(filled);
        result.bytes = head;
        return result;
    }
    QByteArray bytes;
    // The size is only a hint for the reservation: the loop reads to the real end, so a file that
    // shrank, or one under /proc that reports 0, still comes out right.
    bytes.reserve(qsizetype(result.size));
    QByteArray step(qsizetype(kReadStep), Qt::Uninitialized);
    // One byte past the limit tells a file that grew beyond it since its size was read.
    for (qint64 room = maxSize + 1; room > 0;) {
        const qint64 got = readStep(step.data(), std::min(room, kReadStep));
        if (got < 0) {
            result.why = lastError();
            return result;
        }
        if (got == 0)
            break;
        bytes.append(step.constData(), qsizetype(got));
        room -= got;
    }
    // With a limit of 100, a file that grew from 60 to 500 bytes is read up to 101 bytes and
    // stopped here; the size reported is then 101, not 500.
    if (bytes.size() > maxSize) {
        result.outcome = Outcome::TooLarge;
        result.size = bytes.size();
        result.bytes = bytes.left(qsizetype(headSize));
        return result;
    }
    result.outcome = Outcome::Read;
    result.bytes = std::move(bytes);
    result.size = result.bytes.size();
    return result;
}

} // namespace zelmor::user_file
