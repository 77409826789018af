#include "untouched_copy.h"

#include "game_file.h"
#include "platform/file_replace.h"
#include "platform/user_file.h"
#include "shown_path.h"
#include "tables/team_source.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace zelmor::untouched_copy {

namespace {

using Outcome = user_file::FileRead::Outcome;

// Long enough that two game files of one user never share a digest, short enough to read.
constexpr int kDigestLength = 16;
// A game file's own name is kept in its copy's name up to this length, so that the copy's name
// stays within what every file system takes.
constexpr int kNameLength = 100;
// Another program keeping the same copy writes a few megabytes: it is done well within this.
constexpr int kLockWaitMs = 5000;

// The copy's path without its suffix: the game file's own name, for a reader, and the digest of
// its resolved path, in one case where the system's file names have none (on such a system the
// name's capitals do not matter either).
// The one name of a game file that every path to it gives: its link's target, in long names
// (Windows takes a short 8.3 name for the same file), folded to lower case where the system's
// names ignore case.
QString identity(const QString &gameFile)
{
    const QString resolved = user_file::longPathName(game_file::resolvedPath(gameFile));
    return user_file::fileNameCase() == Qt::CaseInsensitive ? resolved.toLower() : resolved;
}

QString keptBaseName(const QString &gameFile)
{
    const QString id = identity(gameFile);
    const QByteArray digest =
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString name = QFileInfo(id).completeBaseName().left(kNameLength);
    return folder() + QLatin1Char('/') + name + QLatin1Char('-') +
           QString::fromLatin1(digest.left(kDigestLength));
}

// The game file's bytes as they are, or why they cannot be kept, in words that follow "could
// be kept: ".
bool readGameFile(const QString &resolved, QByteArray *bytes, QString *why)
{
    user_file::FileRead read = user_file::readRegularFile(resolved, team_source::kMaxGameFileSize);
    switch (read.outcome) {
    case Outcome::Read:
        *bytes = std::move(read.bytes);
        return true;
    case Outcome::Failed:
        *why = QStringLiteral("the game file cannot be read (%1)").arg(read.why);
        break;
    case Outcome::NotAFile:
        *why = QStringLiteral("it is %1, not a file").arg(read.why);
        break;
    case Outcome::TooLarge:
        *why = QStringLiteral("it holds more than %1 MB, more than a game file does")
                   .arg(QString::number(team_source::kMaxGameFileSize >> 20));
        break;
    }
    return false;
}

// Why the lock of a copy could not be taken, in words that follow "could be kept: ".
QString lockProblem(const QLockFile &lock, const QString &dataFolder)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("another program has been keeping it for more than %1 seconds")
            .arg(kLockWaitMs / 1000);
    case QLockFile::PermissionError:
        return QStringLiteral("the folder %1 cannot be written").arg(shownPath(dataFolder));
    default:
        return QStringLiteral("no file can be made in the folder %1").arg(shownPath(dataFolder));
    }
}

// What keepNow() says of the copy it replaces, before it does.
QString replacedNote(const QString &path)
{
    const QFileInfo old(path);
    if (!old.isFile())
        return QStringLiteral("No untouched copy was kept before.");
    return QStringLiteral("It replaced the untouched copy kept on %1 (%2 bytes).")
        .arg(old.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             QString::number(old.size()));
}

enum class Mode {
    Once,    // keep only when no copy is kept yet
    Replace, // keep the game file as it is now, over any copy
};

// Keeps the copy of gameFile; false with *why in words that follow "could be kept: ", with
// everything as it was. *note (Replace only) says what was replaced.
bool keep(const QString &gameFile, Mode mode, QString *note, QString *why)
{
    const QString dataFolder = folder();
    if (dataFolder.isEmpty()) {
        *why = QStringLiteral("this system names no data folder for the user");
        return false;
    }
    if (!QDir().mkpath(dataFolder)) {
        *why = QStringLiteral("the folder %1 cannot be made").arg(shownPath(dataFolder));
        return false;
    }
    const QString resolved = game_file::resolvedPath(gameFile);
    // A copy of a kept copy would lie beside it, and a game file kept in the folder of the
    // copies would be its own base.
    if (user_file::isSameFile(QFileInfo(resolved).absolutePath(), dataFolder)) {
        *why = QStringLiteral("it lies in the folder of untouched copies %1 itself")
                   .arg(shownPath(dataFolder));
        return false;
    }
    const QString path = keptPath(gameFile);
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        *why = lockProblem(lock, dataFolder);
        return false;
    }
    // Decided under the lock: a program that kept the copy meanwhile may have changed the game
    // file since.
    const QString there = user_file::whatElse(path);
    const bool wasKept = there.isEmpty();
    if (mode == Mode::Once && wasKept)
        return true;
    if (!wasKept && there != QStringLiteral("missing")) {
        *why = QStringLiteral("%1 is in the way: it is %2").arg(shownPath(path), there);
        return false;
    }
    QByteArray bytes;
    if (!readGameFile(resolved, &bytes, why))
        return false;
    const QString record = recordPath(gameFile);
    const bool hadRecord = QFileInfo::exists(record);
    const QByteArray recordText =
        (QStringLiteral("The untouched copy beside this file, %1, is the game file\n%2\nas it was "
                        "before ZelmorEdit or zelmor-teams first replaced it.\n")
             .arg(QFileInfo(path).fileName(), shownPath(resolved)))
            .toUtf8();
    const QString before = replacedNote(path);
    QString failed;
    if (!replaceFileWhole(record, recordText, &failed)) {
        *why = QStringLiteral("%1 could not be written: %2").arg(shownPath(record), failed);
        return false;
    }
    if (!replaceFileWhole(path, bytes, &failed)) {
        // A record of no copy would tell of one that is not there.
        if (!wasKept && !hadRecord)
            QFile::remove(record);
        *why = failed;
        return false;
    }
    if (note)
        *note = before;
    return true;
}

} // namespace

QString folder()
{
    QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty())
        return QString();
    // QStandardPaths adds "/ORGANIZATION/APPLICATION" (each when set) to the user's data root.
    QString own;
    const QString organization = QCoreApplication::organizationName();
    if (!organization.isEmpty())
        own += QLatin1Char('/') + organization;
    const QString application = QCoreApplication::applicationName();
    if (!application.isEmpty())
        own += QLatin1Char('/') + application;
    if (!own.isEmpty() && root.endsWith(own))
        root.chop(own.size());
    return root + QLatin1Char('/') + kDataFolderName + QStringLiteral("/untouched");
}

QString keptPath(const QString &gameFile)
{
    if (folder().isEmpty())
        return QString();
    const QString suffix = QFileInfo(identity(gameFile)).suffix();
    const QString base = keptBaseName(gameFile);
    return suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
}

QString recordPath(const QString &gameFile)
{
    if (folder().isEmpty())
        return QString();
    return keptBaseName(gameFile) + QStringLiteral(".txt");
}

QString kept(const QString &gameFile)
{
    const QString path = keptPath(gameFile);
    return !path.isEmpty() && user_file::whatElse(path).isEmpty() ? path : QString();
}

bool keepBeforeFirstChange(const QString &gameFile, QString *warning)
{
    QString why;
    if (keep(gameFile, Mode::Once, nullptr, &why))
        return true;
    *warning =
        QStringLiteral("No untouched copy of %1 could be kept: %2.").arg(shownPath(gameFile), why);
    return false;
}

bool keepNow(const QString &gameFile, QString *replacedNote, QString *error)
{
    QString why;
    if (keep(gameFile, Mode::Replace, replacedNote, &why))
        return true;
    *error =
        QStringLiteral("No untouched copy of %1 could be kept: %2.").arg(shownPath(gameFile), why);
    return false;
}

} // namespace zelmor::untouched_copy
