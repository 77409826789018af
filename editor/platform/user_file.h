#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reading a file that the user names (a table of changes, a file dropped on the window) and
// telling whether a path the user gives is a file at all. A path may name a named pipe, a
// device or a folder: opening a named pipe for reading waits for a writer that may never come,
// and a device such as /dev/zero never ends. So the type is decided before anything waits, and
// no more than a bounded number of bytes is ever read.
namespace zelmor::user_file {

// What the path names when it is not a regular file, as words that follow "is": "a folder", "a
// named pipe (FIFO)", "a device", "a socket", "not a regular file"; "missing" when nothing is
// there. Empty for a regular file. Links are followed; nothing is opened.
QString whatElse(const QString &path);

// Whether path names a regular file (links followed). False, with *error "WHAT PATH does not
// exist." or "WHAT PATH is a named pipe (FIFO), not a file.", when it does not.
bool checkIsFile(const QString &path, const QString &what, QString *error);

// Whether a and b name one and the same existing file: through a link, a hard link, another
// spelling of the path, or (on Windows) other capitals or a short name. Decided by the system's
// own identity of the file (device and inode; volume and file index), so that no spelling
// escapes it. False when either cannot be looked at.
bool isSameFile(const QString &a, const QString &b);

// How this system tells file names apart: Windows' file systems take "Game.bin" and "GAME.BIN"
// for one file, Linux's for two.
Qt::CaseSensitivity fileNameCase();

// The path with each folder's and the file's own long name where Windows was handed a short 8.3
// name ("UNNA~G31.BIN"); unchanged where the path does not exist, and on Linux, which has none.
QString longPathName(const QString &path);

// The end of reading a file.
struct FileRead
{
    enum class Outcome {
        Read,     // bytes holds the whole file
        Failed,   // it could not be opened or read: why says so, in the system's words
        NotAFile, // why is what whatElse() says of it
        TooLarge, // it holds more than maxSize bytes; size is its size as far as known
    };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    QString why;
    qint64 size = 0;
};

// Reads the regular file at path whole, in one step with its size check: the type is decided
// on the open file (so that it cannot change in between), and at most maxSize + 1 bytes are
// read (so that a file that grows meanwhile is refused, never read without end). A file too
// large still gives its first headSize bytes (or fewer, when it is shorter), so that a caller can
// tell what it is without reading it.
FileRead readRegularFile(const QString &path, qint64 maxSize, qint64 headSize = 0);

} // namespace zelmor::user_file
