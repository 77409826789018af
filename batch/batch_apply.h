#pragma once

#include "compression_tool.h"
#include "team_changes.h"
#include "team_data_layout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What zelmor-teams does to a game file: unpack it into a private working copy, read the teams,
// write a table of changes into it (tables::writeChanges, the editor's own writers), pack, check
// and replace the game file.
namespace zelmor::batch {

// How long one run of the compression tool may take before it is stopped.
constexpr int kToolTimeoutMs = CompressionTool::kRunTimeoutMs;

// A request to end the program (SIGINT, SIGTERM or SIGHUP, through TerminationSignals): the
// tool's run under way is stopped, and the work ends before the game file's replacement starts,
// so the game file stays as it was; the private files and the lock are removed as on any
// failure. A request that comes once the replacement has started lets it finish.
void interrupt(int signal);
// The signal that asked the program to end; 0 when none. Events that are waiting are handled
// first, so that a signal that arrived during blocking work is seen.
int interruptingSignal();

// An unpacked copy of a game file that only this program uses: the game file is copied to a new
// name and the tool unpacks that copy, so the editor's working copy (GAME_FILE.unzlib) is never
// touched. Every file it makes is removed by cleanUp() or, at the latest, by the destructor.
class PrivateCopy
{
public:
    // Where the copy is made.
    enum class Place {
        // A new folder in the system's temporary folder: work that only reads the game file needs
        // no right to write beside it (a game under Program Files, a read-only medium).
        TemporaryFolder,
        // The game file's own folder, for an apply: it writes there anyway (the lock, the new
        // game file), so it needs no other right, and a disk too full for the new game file
        // shows before the game file is touched.
        GameFileFolder,
    };

    PrivateCopy(const QString &gameFile, const QString &toolPath, Place place,
                int toolTimeoutMs = kToolTimeoutMs);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy &) = delete;
    PrivateCopy &operator=(const PrivateCopy &) = delete;

    // Copies and unpacks the game file; *bytes receives the unpacked content.
    bool unpack(QByteArray *bytes, QString *error);
    // The unpacked copy, which the editor's writers may edit; empty before unpack().
    QString unpackedPath() const;
    // Packs the unpacked copy; *packedPath receives the tool's result.
    bool pack(QString *packedPath, QString *error);
    // Removes every file (and the temporary folder) made so far; false, naming them, when some
    // cannot be removed.
    bool cleanUp(QString *error);
    // After cleanUp(): what stays (a private file that could not be deleted, a stopped tool's
    // unfinished file or process), in sentences that say what to do; empty when nothing.
    QString leftBehind() const;

    QString toolPath() const { return m_tool.programPath(); }

private:
    QString packedPath() const;
    bool makeFolder(QString *folder, QString *error);
    bool runTool(CompressionTool::Direction direction, const QString &input, QString *error);

    QString m_gameFile;
    CompressionTool m_tool;
    Place m_place;
    int m_toolTimeoutMs;
    QString m_temporaryFolder; // the folder made for the copy (Place::TemporaryFolder), or empty
    QString m_copy;            // the private copy of the game file; empty before unpack() made it
    QString m_toolLeftBehind;
    QString m_cleanUpLeftBehind;
};

// Reads the teams of a game file through a private copy in a temporary folder. *leftBehind
// receives what could not be removed afterwards (also in *error), empty when nothing.
bool listTeams(const QString &gameFile, const QString &toolPath, QList<layout::Team> *teams,
               QString *error, QString *leftBehind, int toolTimeoutMs = kToolTimeoutMs);

struct ApplyOptions
{
    bool dryRun = false; // find and report the changes, write nothing
    bool force = false;  // apply even while an editor holds the game file's lock
    int toolTimeoutMs = kToolTimeoutMs;
};

struct ApplyReport
{
    QList<tables::FieldChange> changes; // empty when the table changes nothing
    // The table's new values that cannot be written (tables::checkValues); the run then fails.
    tables::TableProblems problems;
    QStringList notes;                  // worth telling, but no failure
    // What could not be removed afterwards (a private file, a tool's unfinished file), in
    // sentences that say what to do; empty when nothing. Also in the error or the notes.
    QString leftBehind;
};

// Applies checked changes to the game file, all or nothing: a new value that cannot be written
// (tables::checkValues against the unpacked game file) fails the run with report->problems; tables::writeChanges writes them into
// the private copy (a dry run only compares, tables::compareChanges). The game file is replaced
// (game_file::replaceChecked, as the editor's Save does) only when a value changes, and not in a
// dry run; the game file's lock (game_file::Lock) is held meanwhile. A dry run works in a
// temporary folder, an apply beside the game file (PrivateCopy::Place).
//
// Refused, with nothing written, when the game file is missing or read-only, when its lock
// cannot be written, when a live editor holds the lock (its next Save would undo these changes)
// unless options.force, or when another zelmor-teams holds it (even with options.force: two
// replacements must never race); a dry run takes no lock. A working copy GAME_FILE.unzlib without
// a live lock is no open editor: it is left alone, with a note. False with *error (naming the
// file or the tool's command) on any failure or interruption; the game file is then unchanged.
// The private files are removed on every path.
bool applyChanges(const QString &gameFile, const QString &toolPath,
                  const QList<tables::TeamChange> &changes, const ApplyOptions &options,
                  ApplyReport *report, QString *error);

// The closing line of an apply or a dry run.
QString summarize(const ApplyReport &report, const QString &gameFile, bool dryRun);

} // namespace zelmor::batch
