#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QLockFile;

// The one guard of a game file, shared by the editor and zelmor-teams: the lock held while a
// program works on the file, and its checked replacement. Neither program keeps a copy of these
// steps; each adds only its own policy (what to tell the user, --force, --dry-run).
namespace zelmor::game_file {

inline const QString kGameFileName = QStringLiteral("unnamed_1165.bin");
// Beside the game file (its link's target) while a program has it open.
inline const QString kLockSuffix = QStringLiteral(".lock");
// Beside it as well while zelmor-teams replaces it: only zelmor-teams takes this one.
inline const QString kBatchLockSuffix = QStringLiteral(".zelmor-teams.lock");
// The batch program's name, as a lock file records its holder (the executable's name, without
// ".exe" on Windows).
inline const QString kBatchProgramName = QStringLiteral("zelmor-teams");

// The file that the path stands for: a symbolic link's final target, canonical; a file that is
// no link, or does not exist, by its absolute path. Two paths to one file give the same answer.
QString resolvedPath(const QString &gameFile);

// Which lock of a game file. An editor's lock must not stop `zelmor-teams apply --force`, but
// two runs of zelmor-teams must never replace one file at once: each run holds the batch lock
// for its whole apply, and the shared one unless --force goes past an editor's.
enum class LockKind {
    Shared, // both programs: an editor for as long as the file is open, zelmor-teams to apply
    Batch,  // zelmor-teams only, whatever the shared lock says
};

// The lock file of a game file: its resolved path + kLockSuffix (kBatchLockSuffix for the batch
// lock).
QString lockPath(const QString &gameFile, LockKind kind = LockKind::Shared);

// How long a lock file whose holder cannot be read must have been there before it counts as
// left over: an empty file is what a power cut right after its creation leaves, but also what a
// holder that is writing it right now shows for a moment.
constexpr qint64 kUnreadableLockAgeMs = 5000;

// The lock of one game file, held from take() until release() or the object's end. A lock left
// by a process that has ended (a crash) is taken over, and so is one whose holder cannot be read
// (empty or damaged) once it is kUnreadableLockAgeMs old; a live process's lock is respected
// however old it is.
class Lock
{
public:
    enum class Outcome {
        Taken,  // this object holds the lock now
        Held,   // a live process holds it: holderPid(), holderHost() and holder() say which
        Failed, // the lock file cannot be written (a read-only folder), or it names no holder
                // and cannot be taken over: *error says so and names the lock file
    };
    // Which of the two programs holds a lock.
    enum class Holder {
        Editor, // an editor has the file open (any holder that is not the batch program)
        Batch,  // zelmor-teams is replacing the file
    };

    Lock();
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    // A moved-from lock holds nothing; a lock moved onto another releases what that one held.
    Lock(Lock &&other) noexcept;
    Lock &operator=(Lock &&other) noexcept;

    // Takes the lock of gameFile; the lock this object held before is released once the new one
    // is taken, and kept when it is not.
    Outcome take(const QString &gameFile, QString *error, LockKind kind = LockKind::Shared);
    void release();
    bool isTaken() const;
    // The lock file held; empty when none.
    QString path() const { return m_lock ? m_path : QString(); }

    // The holder seen by the last take() that returned Held: its process number (always a real
    // one), its host (empty: this computer) and which program it is.
    qint64 holderPid() const { return m_holderPid; }
    QString holderHost() const { return m_holderHost; }
    Holder holder() const { return m_holder; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    qint64 m_holderPid = 0;
    QString m_holderHost;
    Holder m_holder = Holder::Editor;
};

// The same check that replaceChecked makes of the game file before it writes: it exists (a
// link's target included) and its owner may write it. False, with *error naming the file and
// ending in a full stop, otherwise.
bool checkReplaceable(const QString &gameFile, QString *error);

// What a checked replacement needs: the game file as the user named it, the working copy (the
// unpacked bytes that were edited) with its size when it was read, the tool's packed result and
// the tool that made it (named in a message about that result).
struct Replacement
{
    QString gameFile;
    QString workingCopy;
    qint64 workingCopySize = -1;
    QString packedResult;
    QString toolPath;
};

// Where a refused replacement went wrong, for the caller's advice to the user.
enum class Fault {
    None,
    WorkingCopy,  // the working copy cannot be read or changed while it was packed
    PackedResult, // the tool's result does not unpack to exactly the working copy
    GameFile,     // the game file is gone, read-only, or cannot be written
};

// Replaces the game file by the packed result, checked: the working copy's size is unchanged
// since it was read, the packed result unpacks to exactly the working copy, and the game file is
// still there and writable; then the result is written beside it, read back and renamed over it
// (replaceFileWhole), with its permissions. The packed result is read once: the bytes checked are
// the bytes written. A game file reached through a symbolic link is replaced at the link's
// target: the link stays a link. False, with *error ("The game file X could not be replaced:
// why.") and *fault saying where, leaves the game file as it was. The packed result is removed
// after a replacement.
//
// Once every check has passed, and before the game file is replaced, its untouched copy is kept
// (untouched_copy::keepBeforeFirstChange: the first replacement of a game file by either program
// keeps its bytes as they were; a copy kept already stays as it is). A copy that cannot be kept
// does not stop the replacement: *warning (when not null; emptied otherwise) then says that no
// untouched copy could be kept and why, for the caller to tell the user.
bool replaceChecked(const Replacement &replacement, QString *error, Fault *fault = nullptr,
                    QString *warning = nullptr);

} // namespace zelmor::game_file
