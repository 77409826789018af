#pragma once

#include <QString>

// The game file's packed bytes as they were before either program first replaced it, kept once
// per game file in the user's data folder: the base of a merge and the source of a restore. Both
// programs keep it before their first replacement, so that the user need not think of it.
namespace zelmor::untouched_copy {

// The name of the programs' data folder under the user's data root; the same for ZelmorEdit and
// zelmor-teams, whatever the running program is called.
inline const QString kDataFolderName = QStringLiteral("ZelmorEdit");

// The folder that holds the kept copies: the root of QStandardPaths::AppDataLocation (on Linux
// $XDG_DATA_HOME, else ~/.local/share; on Windows %APPDATA%, the roaming profile) +
// kDataFolderName + "/untouched". The root is AppDataLocation with the running program's
// organization and application names taken off its end, so that both programs find one folder
// and QStandardPaths' test mode applies. Empty when the system names no data folder.
QString folder();

// Where the copy of gameFile is kept, whether or not it is there yet: one file in folder() per
// game file, named after the game file with a digest of its resolved full path (game_file::
// resolvedPath: a link counts as its target; on Windows capitals do not count), so that two game
// files of one name in different folders have two copies. Empty when folder() is.
QString keptPath(const QString &gameFile);

// Beside the kept copy, the few lines that say whose copy it is (the game file's resolved path),
// for a user who looks into the folder.
QString recordPath(const QString &gameFile);

// The kept copy of gameFile when there is one (a regular file at keptPath()), else empty.
QString kept(const QString &gameFile);
inline bool isKept(const QString &gameFile)
{
    return !kept(gameFile).isEmpty();
}

// Called before a program first replaces gameFile: when no copy of it is kept yet, keeps its
// bytes as they are now, whole (replaceFileWhole: the old state or the new, never a part; read
// back before it takes the copy's name), read once from a regular file of at most
// team_source::kMaxGameFileSize bytes (never a named pipe or a device). A copy kept already is
// never replaced, and nothing is written then. True when a copy is kept (now or before). False,
// with *warning ("No untouched copy of GAME could be kept: why."), when none can be: a full disk,
// a folder that cannot be written, a game file that cannot be read, one that lies in folder()
// itself; nothing is left half-written then, and the caller goes on with its change and shows the
// warning. Two programs that keep at once keep one copy (a lock beside it).
bool keepBeforeFirstChange(const QString &gameFile, QString *warning);

// Replaces the kept copy of gameFile with the game file as it is now (after a new official
// patch, say), read and written as keepBeforeFirstChange() does. *replacedNote says what it
// replaced: the old copy's size and when it was kept, or that none was kept. False, with *error
// ("No untouched copy of GAME could be kept: why."), leaves the old copy as it was.
bool keepNow(const QString &gameFile, QString *replacedNote, QString *error);

} // namespace zelmor::untouched_copy
