#include "game_file.h"

#include "packed_check.h"
#include "platform/file_replace.h"
#include "shown_path.h"
#include "untouched_copy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <system_error>

namespace zelmor::game_file {

namespace {

bool fail(QString *error, Fault *fault, Fault where, const QString &gameFile, const QString &why)
{
    *error =
        QStringLiteral("The game file %1 could not be replaced: %2.").arg(shownPath(gameFile), why);
    if (fault)
        *fault = where;
    return false;
}

// What keeps the game file from being replaced, in words that follow its name; empty when
// nothing does. QFileInfo follows a link: a link whose target is gone does not exist either.
QString whyNotReplaceable(const QString &gameFile)
{
    if (!QFileInfo::exists(gameFile))
        return QStringLiteral("no longer exists (moved or deleted?)");
    if (!(QFile::permissions(resolvedPath(gameFile)) & QFile::WriteOwner))
        return QStringLiteral("is read-only");
    return QString();
}

// A lock file names its computer by the host name, on Windows by the computer's NetBIOS name:
// the host name in capitals, cut to 15 letters.
bool isThisComputer(const QString &host)
{
    const QString ours = QSysInfo::machineHostName();
    return host.compare(ours, Qt::CaseInsensitive) == 0 ||
           host.compare(ours.left(15), Qt::CaseInsensitive) == 0;
}

// A lock file that names no holder (empty, cut short, no process number) and has been there for
// longer than any holder takes to write it: what a power cut right after its creation leaves.
bool isUnreadableAndOld(const QLockFile &lock, const QString &path)
{
    if (lock.getLockInfo(nullptr, nullptr, nullptr))
        return false;
    const QDateTime modified = QFileInfo(path).lastModified();
    // Gone meanwhile: the next try takes the lock the ordinary way.
    if (!modified.isValid())
        return false;
    return qAbs(modified.msecsTo(QDateTime::currentDateTime())) > kUnreadableLockAgeMs;
}

// Two programs that find such a file at once must not both remove it: the second would remove
// the new lock of the first. The removal and the new lock happen under the guard that QLockFile
// itself takes to remove a stale lock file (PATH.rmlock). QLockFile removes nothing that a live
// holder still has open (Linux: its flock; Windows: its open handle).
bool takeOverUnreadable(QLockFile &lock, const QString &path)
{
    if (!isUnreadableAndOld(lock, path))
        return false;
    QLockFile guard(path + QStringLiteral(".rmlock"));
    return guard.tryLock(0) && isUnreadableAndOld(lock, path) && lock.removeStaleLockFile() &&
           lock.tryLock(0);
}

// What the user can do about a refused replacement of the game file.
QString adviceFor(ReplaceRefusal refusal)
{
    switch (refusal) {
    case ReplaceRefusal::InUse:
        return QStringLiteral("; close the game, then save again");
    case ReplaceRefusal::ReadOnly:
        return QStringLiteral("; make it writable, then save again");
    case ReplaceRefusal::DiskFull:
        return QStringLiteral("; free some space there, then save again");
    case ReplaceRefusal::NoRight:
        return QStringLiteral("; copy the game folder to a place of your own, such as Documents, "
                              "and open the game file there, or run %1 as administrator")
            .arg(QCoreApplication::applicationName());
    case ReplaceRefusal::None:
    case ReplaceRefusal::Other:
        break;
    }
    return QString();
}

} // namespace

QString resolvedPath(const QString &gameFile)
{
    const QFileInfo info(gameFile);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString lockPath(const QString &gameFile, LockKind kind)
{
    return resolvedPath(gameFile) + (kind == LockKind::Batch ? kBatchLockSuffix : kLockSuffix);
}

Lock::Lock() = default;

Lock::~Lock() = default;

Lock::Lock(Lock &&other) noexcept = default;

Lock &Lock::operator=(Lock &&other) noexcept = default;

Lock::Outcome Lock::take(const QString &gameFile, QString *error, LockKind kind)
{
    // Until the new lock is taken, the one held so far stays held.
    const QString path = lockPath(gameFile, kind);
    auto lock = std::make_unique<QLockFile>(path);
    // Held for as long as the program works on the file, however long that is; a lock whose
    // program has ended is recognised by its process and taken over.
    lock->setStaleLockTime(0);
    // A holder that has only just made its lock file may not have written it yet, and one that
    // has just let go leaves nothing to read: both are worth another look.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (lock->tryLock(0) ||
            (lock->error() == QLockFile::LockFailedError && takeOverUnreadable(*lock, path))) {
            m_lock = std::move(lock);
            m_path = path;
            return Outcome::Taken;
        }
        if (lock->error() != QLockFile::LockFailedError)
            break;
        QString program;
        if (lock->getLockInfo(&m_holderPid, &m_holderHost, &program)) {
            if (isThisComputer(m_holderHost))
                m_holderHost.clear();
            m_holder = program.compare(kBatchProgramName, Qt::CaseInsensitive) == 0
                           ? Holder::Batch
                           : Holder::Editor;
            return Outcome::Held;
        }
        QThread::msleep(20);
    }
    if (lock->error() == QLockFile::LockFailedError) {
        *error = QStringLiteral("The lock file %1 of the game file %2 names no program: it is "
                                "empty or damaged, as a power cut or a crash while it was made "
                                "leaves it. If it is still there in a few seconds and neither "
                                "the editor nor %3 has the game file open, delete %1 and try "
                                "again; nothing was changed.")
                     .arg(shownPath(path), shownPath(gameFile), kBatchProgramName);
        return Outcome::Failed;
    }
    // The first thing a user meets whose game lies where only an administrator may write (under
    // Program Files on Windows): the advice is the same as for a refused replacement.
    const QString why =
        lock->error() == QLockFile::PermissionError
            ? QStringLiteral("you may not write in its folder. Copy the game folder to a place "
                             "of your own, such as Documents, and open the game file there")
            : QStringLiteral("check that its folder is writable and its disk not full");
    *error = QStringLiteral("The lock file %1 cannot be written beside the game file %2: %3. "
                            "Nothing was changed.")
                 .arg(shownPath(path), shownPath(gameFile), why);
    return Outcome::Failed;
}

void Lock::release()
{
    m_lock.reset();
}

bool Lock::isTaken() const
{
    return m_lock != nullptr;
}

bool checkReplaceable(const QString &gameFile, QString *error)
{
    const QString why = whyNotReplaceable(gameFile);
    if (why.isEmpty())
        return true;
    *error = QStringLiteral("The game file %1 %2.").arg(shownPath(gameFile), why);
    return false;
}

bool replaceChecked(const Replacement &r, QString *error, Fault *fault, QString *warning)
{
    if (fault)
        *fault = Fault::None;
    if (warning)
        warning->clear();
    // The tool may have exited cleanly and still left something broken; only a result that
    // unpacks to exactly the working copy may take the game file's place.
    QFile workingCopy(r.workingCopy);
    if (!workingCopy.open(QIODevice::ReadOnly))
        return fail(error, fault, Fault::WorkingCopy, r.gameFile,
                    QStringLiteral("the working copy %1 cannot be read (%2)")
                        .arg(shownPath(r.workingCopy), workingCopy.errorString()));
    const QByteArray unpacked = workingCopy.readAll();
    workingCopy.close();
    if (unpacked.size() != r.workingCopySize)
        return fail(error, fault, Fault::WorkingCopy, r.gameFile,
                    QStringLiteral("the working copy %1 changed while it was packed (%2 bytes, "
                                   "it had %3)")
                        .arg(shownPath(r.workingCopy), QString::number(unpacked.size()),
                             QString::number(r.workingCopySize)));
    // Read once: what is checked here is what goes into the game file, whatever happens to the
    // packed file meanwhile.
    QFile source(r.packedResult);
    QByteArray packed;
    if (source.open(QIODevice::ReadOnly))
        packed = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(error, fault, Fault::PackedResult, r.gameFile,
                    QStringLiteral("the packed file %1 cannot be read (%2)")
                        .arg(shownPath(r.packedResult), source.errorString()));
    source.close();
    QString mismatch;
    if (!checkPackedResult(packed, unpacked, &mismatch))
        return fail(error, fault, Fault::PackedResult, r.gameFile,
                    QStringLiteral("the result %1 of the compression tool %2 %3")
                        .arg(shownPath(r.packedResult), shownPath(r.toolPath), mismatch));

    const QString why = whyNotReplaceable(r.gameFile);
    if (!why.isEmpty())
        return fail(error, fault, Fault::GameFile, r.gameFile, QStringLiteral("it ") + why);
    // The last moment at which the game file is still as it was before this change: what the
    // user had before either program first changed it is kept here, once. A copy that cannot be
    // kept is said, and must not cost the user the change they asked for.
    QString notKept;
    if (!untouched_copy::keepBeforeFirstChange(r.gameFile, &notKept) && warning)
        *warning = notKept;
    // A link stays a link: its target is what the game reads.
    QString failed;
    ReplaceRefusal refusal = ReplaceRefusal::None;
    if (!replaceFileWhole(resolvedPath(r.gameFile), packed, &failed, &refusal))
        return fail(error, fault, Fault::GameFile, r.gameFile, failed + adviceFor(refusal));
    // A result left behind is harmless: it is deleted before the tool's next run.
    QFile::remove(r.packedResult);
    return true;
}

} // namespace zelmor::game_file
