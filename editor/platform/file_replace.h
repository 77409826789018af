#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;
class QFileDevice;

namespace zelmor {

// Creates and opens for writing a file named prefix + six random letters and digits + suffix
// that did not exist before (never an existing one). Unlike QTemporaryFile, which keeps its file
// open until the object dies, the file can be renamed and deleted by name once *file is closed,
// on Windows too. False, with *why, when no such file can be made.
bool createUniqueFile(const QString &prefix, const QString &suffix, QFile *file, QString *why);

// Why a replacement was refused, where the caller's advice depends on it: *why states the fact,
// and what the user should do differs with whose file it is (close the game; close the
// spreadsheet; choose another folder).
enum class ReplaceRefusal {
    None,
    InUse,    // another program holds the file open (Windows), still so after the retries
    ReadOnly, // the file may not be written: its owner's write permission is off (Linux), its
              // Read-only attribute set (Windows)
    NoRight,  // the user may not write in the file's folder (Windows)
    DiskFull, // the disk (drive) that holds the file is full, or the user's quota used up
    Other,
};

// Writes bytes whole into file, open for writing, and flushes them to the system; false, with
// *why saying what failed in words that follow "could not be written: ". Qt reports a write
// that a full disk cut short as "Unknown error": here the system's error is taken where Qt has
// none, and a full disk (a used-up quota) is said as such, naming the file's folder.
bool writeWhole(QFileDevice &file, const QByteArray &bytes, QString *why);

// Replaces the file at target with bytes so that it is always either the old file or the new one,
// whole. A symbolic link is followed and its final target replaced (the link stays a link); a
// target that its owner may not write (Windows: its Read-only attribute) is refused
// (ReplaceRefusal::ReadOnly, *why saying how to make it writable on this system). The bytes go
// to a new file beside the target, are read back, and only when it holds exactly
// them is it renamed over target, with target's permissions as they were when the call began;
// then the folder is synced (Linux), so that the rename survives a power cut. QSaveFile alone is
// not enough: when a file-size limit cuts a write short, its commit() still succeeds and leaves a
// truncated file in the target's place. False, with *why saying what failed (in words that
// follow "could not be replaced: ", without advice) and *refusal its kind when asked for,
// leaves target untouched and no new file behind (a new file that cannot be deleted is named in
// *why).
//
// On Windows a target that another program holds open (a sharing or lock violation) is tried
// again for about two seconds before the call gives up, the event loop running meanwhile without
// user input, so that a window that asked stays drawn; a refused target is told apart as
// read-only, or as a folder where the user may not write; the new file carries the archive
// attribute (new content), and the hidden, system and not-indexed attributes of the old one.
bool replaceFileWhole(const QString &target, const QByteArray &bytes, QString *why,
                      ReplaceRefusal *refusal = nullptr);

// For tests only: called with the new file's name once it has been written and flushed, before
// it is read back, so that a test can make the read-back differ (a failing disk). Null, the
// default, does nothing; the program never sets it.
void setReplaceAfterWriteHookForTests(std::function<void(const QString &newFile)> hook);

} // namespace zelmor
