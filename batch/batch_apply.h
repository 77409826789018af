#pragma once

#include "team_changes.h"
#include "team_listing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// What zelmor-teams does to a game file: unpack it into a private working copy, read the teams,
// write a table of changes with the editor's own writers, pack, check and replace the game file.
namespace zelmor::batch {

// How long one run of the compression tool may take before it is stopped.
constexpr int kToolTimeoutMs = 5 * 60 * 1000;

// Runs the compression tool at toolPath with arguments in folder and waits for it (at most
// timeoutMs). True only when it started, exited normally with code 0 and left expectedOutput,
// which is deleted before the start so that an old one cannot pass for it. Otherwise *error
// names the command and says what went wrong, with the end of what the tool printed.
bool runTool(const QString &toolPath, const QStringList &arguments, const QString &folder,
             const QString &expectedOutput, QString *error, int timeoutMs = kToolTimeoutMs);

// An unpacked copy of a game file that only this program uses: the game file is copied to a new
// name in its own folder and the tool unpacks that copy, so the editor's working copy
// (GAME_FILE.unzlib) is never touched. Every file it makes is removed by cleanUp() or, at the
// latest, by the destructor.
class PrivateCopy
{
public:
    PrivateCopy(const QString &gameFile, const QString &toolPath);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy &) = delete;
    PrivateCopy &operator=(const PrivateCopy &) = delete;

    // Copies and unpacks the game file; *bytes receives the unpacked content.
    bool unpack(QByteArray *bytes, QString *error);
    // The unpacked copy, which the editor's writers may edit; empty before unpack().
    QString unpackedPath() const;
    // Packs the unpacked copy; *packedPath receives the tool's result.
    bool pack(QString *packedPath, QString *error);
    // Removes every file made so far; false, naming them, when some cannot be removed.
    bool cleanUp(QString *error);

    QString toolPath() const { return m_toolPath; }

private:
    QString folder() const;
    QString packedPath() const;

    QString m_gameFile;
    QString m_toolPath;
    std::unique_ptr<QTemporaryFile> m_copy;
};

// Reads the teams of a game file through a private copy.
bool listTeams(const QString &gameFile, const QString &toolPath, QList<TeamRow> *rows,
               QString *error);

struct ApplyOptions
{
    bool dryRun = false; // find and report the changes, write nothing
    bool force = false;  // apply even while the editor's working copy exists
};

// One field of one team that the changes alter, as the game file reads before and after.
struct FieldChange
{
    int team = 0;
    QString field; // a column name: name, short or slot
    QString before;
    QString after;
};

struct ApplyReport
{
    QList<FieldChange> changes; // empty when the table changes nothing
    QStringList notes;          // worth telling, but no failure
};

// Applies checked changes to the game file, all or nothing. A value that equals what the game
// file holds is not written; otherwise a row's name and short name are written together as the
// editor's Save does (layout::writeTeamNames), either one alone with its own writer, and a slot
// with layout::writeSlot. The game file is replaced (replaceFileWhole) only when a byte changes,
// not in a dry run, and only by a packed result that unpacks to exactly the edited bytes; the
// editor's lock GAME_FILE.lock is held meanwhile.
//
// Refused, with nothing written, when the game file is missing or read-only, or when an editor
// holds its lock or its working copy GAME_FILE.unzlib exists (the editor's next Save would undo
// these changes), unless options.force or options.dryRun. False with *error (naming the file or the
// tool's command) on any failure; the game file is then unchanged. The private files are removed on
// every path.
bool applyChanges(const QString &gameFile, const QString &toolPath,
                  const QList<TeamChange> &changes, const ApplyOptions &options,
                  ApplyReport *report, QString *error);

// "team 12 name: "Old" → "New"" (a slot without quotes).
QString describeChange(const FieldChange &change);

// The closing line of an apply or a dry run.
QString summarize(const ApplyReport &report, const QString &gameFile, bool dryRun);

} // namespace zelmor::batch
