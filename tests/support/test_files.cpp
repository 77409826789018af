#include "test_files.h"

#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelmor::test {

namespace {

// Both programs keep a game file's untouched copy in the user's data folder before they first
// replace it, and a test that saves would put one into the real one. ctest gives every test a data
// folder in the scratch folder; this holds the same for a test binary started by hand, and for
// the programs it starts, which inherit it. (Windows takes %APPDATA% from the profile; under Wine
// that is a test prefix's.)
void keepDataInScratch()
{
    const QByteArray scratch = QFile::encodeName(QStringLiteral(ZELMOR_TEST_SCRATCH));
    if (!qgetenv("XDG_DATA_HOME").startsWith(scratch + '/'))
        qputenv("XDG_DATA_HOME", scratch + "/data-home");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(keepDataInScratch)

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A short write counts as a failure too, since the byte count must match.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

std::unique_ptr<QTemporaryDir> makeScratchDir(const QString &pattern)
{
    const QString root = QStringLiteral(ZELMOR_TEST_SCRATCH);
    // QTemporaryDir creates only the last folder of its path, so the root must exist first; mkpath
    // also succeeds when it already does.
    QDir().mkpath(root);
    return std::make_unique<QTemporaryDir>(QDir(root).filePath(pattern));
}

QString useScratchDataFolder(const QString &home)
{
    // Windows takes the home folder from the user's profile, not from the environment; test mode
    // alone keeps the copies in a test folder there.
    if (!kOnWindows)
        qputenv("HOME", QFile::encodeName(home));
    QStandardPaths::setTestModeEnabled(true);
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    qputenv("XDG_DATA_HOME", QFile::encodeName(root));
    return root;
}

const char *cannotMakeNonFile(const QString &entry)
{
    if (!kOnWindows)
        return nullptr;
    if (entry == QLatin1String("fifo"))
        return kNoFifos;
    if (entry == QLatin1String("/dev/zero"))
        return kNoDeviceFiles;
    return nullptr;
}

bool makeNonFile(const QString &entry, const QString &path)
{
    if (entry == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (entry == QLatin1String("/dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
#ifndef Q_OS_WIN
    if (entry == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
    return false;
}

QString otherNameOf(const QString &kind, const QString &path, QString *why)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QString link = QDir(folder).filePath(QStringLiteral("link to ") + file.fileName());
    // Cleared first because the symbolic link branch reads an empty *why as success.
    why->clear();
    if (kind == QLatin1String("same path"))
        return path;
    // For /a/b/f.bin this gives /a/b/../b/f.bin: a different string that resolves to the same
    // file.
    if (kind == QLatin1String("other spelling"))
        return folder + QStringLiteral("/../") + QFileInfo(folder).fileName() + QLatin1Char('/') +
               file.fileName();
    if (kind == QLatin1String("symbolic link")) {
        // QFile::link() makes a shortcut (.lnk) on Windows, which the system does not follow.
        if (kOnWindows)
            *why = "QFile::link() makes a shortcut on Windows, not a symbolic link";
        else if (!QFile::link(path, link))
            *why = "the symbolic link cannot be made";
        return why->isEmpty() ? link : QString();
    }
    if (kind == QLatin1String("hard link")) {
#ifdef Q_OS_WIN
        // CreateHardLinkW takes the new name first and the existing file second; link() below
        // takes them the other way round.
        const bool made = ::CreateHardLinkW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(link).utf16()),
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), nullptr);
#else
        const bool made =
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0;
#endif
        if (!made)
            *why = "this file system makes no hard links";
        return made ? link : QString();
    }
    if (kind == QLatin1String("capitals")) {
        if (!kOnWindows)
            *why = "file names differ in capitals on this system: they name other files";
        return kOnWindows ? QDir(folder).filePath(file.fileName().toUpper()) : QString();
    }
    if (kind == QLatin1String("short name")) {
#ifdef Q_OS_WIN
        wchar_t shortPath[MAX_PATH];
        const DWORD length = ::GetShortPathNameW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), shortPath,
            MAX_PATH);
        // On success the length leaves out the closing zero and so is below MAX_PATH; 0 means
        // failure, and a larger value is the buffer size needed.
        const QString shortName =
            length > 0 && length < MAX_PATH
                ? QDir::fromNativeSeparators(QString::fromWCharArray(shortPath, int(length)))
                : QString();
        // Windows repeats the long name where there is no 8.3 one, so an unchanged file name
        // offers nothing new to test with.
        if (QFileInfo(shortName).fileName() != file.fileName())
            return shortName;
        *why = "this volume gives the file no 8.3 short name";
#else
        *why = "8.3 short names are Windows's";
#endif
        return QString();
    }
    *why = "no such kind of name";
    return QString();
}

} // namespace zelmor::test
