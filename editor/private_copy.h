#pragma once

#include "compression_tool.h"
#include "team_data_layout.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// Unpacked copies of game files that only this program uses, made through the one tool runner:
// zelmor-teams reads and edits the game file through one, and both programs read another game
// file (a source of changes) through one, so that the editor's working copy (GAME_FILE.unzlib)
// is never touched and a file that is only read is never written beside.
namespace zelmor::private_copy {

// How long one run of the compression tool may take before it is stopped.
constexpr int kToolTimeoutMs = CompressionTool::kRunTimeoutMs;

// A request from outside to stop blocking work on private copies (zelmor-teams, when a signal
// asks it to end): the tool's run under way ends at once, and no run of the tool starts after it,
// so that the work fails before a game file's replacement starts. The program that owns one makes
// the request, from a handler on the event loop (which runs while the tool is waited for); the
// work only looks. The editor's reads never block, and use none.
class StopRequest
{
public:
    // Stops the run under way and every later one; why: what the work's error then says.
    void make(const QString &why);
    bool isMade() const { return m_made; }
    QString why() const { return m_why; }

private:
    friend class PrivateCopy;
    bool m_made = false;
    QString m_why;
    CompressionTool *m_running = nullptr; // the tool that a PrivateCopy waits for now, or null
};

// Removes the private files that a run on gameFile left in its folder when it was ended before
// it could remove them (killed, a crash, a power cut): its copy, what the tool unpacked and
// packed from it, the tool's unfinished files. Only for a caller that holds the game file's batch
// lock (game_file::LockKind::Batch), which every run holds while its private files are there:
// the run that left them is gone. Copies of other game files in the folder are told apart by
// their names and left alone. Returns the names removed; *kept receives those that could not be.
QStringList removeLeftovers(const QString &gameFile, QStringList *kept);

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

    // Makes the private copy: of the game file as it is now, or of packed, the game file's bytes
    // as the caller read them (so that what was checked is what is unpacked).
    bool makeCopy(QString *error);
    bool makeCopy(const QByteArray &packed, QString *error);
    // The private copy, which the tool unpacks; empty before makeCopy().
    QString copyPath() const { return m_copy; }
    // Work on this copy stops when stop is made (null: never); it must outlive the copy.
    void stopOn(StopRequest *stop) { m_stop = stop; }
    // Unpacks the private copy with the tool and waits for it (stopped by the StopRequest, if
    // any); *bytes receives the unpacked content.
    bool unpackCopy(QByteArray *bytes, QString *error);
    // makeCopy() of the game file, then unpackCopy().
    bool unpack(QByteArray *bytes, QString *error);
    // Reads what the tool unpacked (layout::readWorkingCopy), after a run that succeeded.
    bool readUnpacked(QByteArray *bytes, QString *error) const;
    // The tool that unpacks and packs the copy, for a caller that runs it without waiting.
    CompressionTool &tool() { return m_tool; }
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
    bool makeFile(QFile *copy, QString *error);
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
    StopRequest *m_stop = nullptr;
};

// One read of a game file's unpacked data through a private copy in a temporary folder, the flow
// that both programs follow: the copy is made, the tool unpacks it, what it unpacked is read, the
// folder is removed whatever happened, and a failure is worded in one way: what went wrong, then
// nothingDone (what that means for the user's files), then what stays. Waited for in one of two
// ways: wait() blocks (zelmor-teams); start() returns at once, and the tool's end, which
// tool().finished tells, goes to end() (the editor, whose window must keep answering).
class UnpackedRead
{
public:
    UnpackedRead(const QString &gameFile, const QString &toolPath, const QString &nothingDone,
                 int toolTimeoutMs = kToolTimeoutMs);

    // The whole read, blocking: the copy is made of packed (the game file's bytes as the caller
    // read them) or, when it is null, of the game file; the tool's run stops on stop (as for
    // PrivateCopy::stopOn). False, with *error, on any failure.
    bool wait(const QByteArray *packed, StopRequest *stop, QByteArray *unpacked, QString *error);

    // The read's start, without waiting: the copy is made of packed and the tool started. False,
    // with *error worded as end() words it, when either fails; the private files are then gone,
    // or *error says which stay.
    bool start(const QByteArray &packed, QString *error);
    // The tool that start() started, whose finished() ends the read.
    CompressionTool &tool() { return m_copy.tool(); }
    // The read's end once the tool has ended (toolOk, else *error holds its words): what it
    // unpacked is read into *unpacked, the private files are removed, and a failure is worded.
    bool end(bool toolOk, QByteArray *unpacked, QString *error);
    // Ends a read under way without its end(): the tool gets up to msecs to end, then is
    // stopped, and the private files are removed. False, with *error saying what stays, when
    // something could not be removed or ended.
    bool abandon(int msecs, QString *error);

    // After the read's end: what stays (as PrivateCopy::leftBehind() says it).
    QString leftBehind() const { return m_copy.leftBehind(); }

private:
    // What every end shares: the failure's words, the private files removed, and what stays.
    bool finish(bool ok, QString *error);

    PrivateCopy m_copy;
    QString m_nothingDone;
};

// Reads the teams of a game file through a private copy in a temporary folder. *leftBehind
// receives what could not be removed afterwards (also in *error), empty when nothing. stop: as for
// PrivateCopy::stopOn().
bool listTeams(const QString &gameFile, const QString &toolPath, QList<layout::Team> *teams,
               QString *error, QString *leftBehind, int toolTimeoutMs = kToolTimeoutMs,
               StopRequest *stop = nullptr);
// The same read, which gives the game file's unpacked data whole (a list of what changed since a
// base compares it with the base's).
bool listUnpacked(const QString &gameFile, const QString &toolPath, QByteArray *unpacked,
                  QString *error, QString *leftBehind, int toolTimeoutMs = kToolTimeoutMs,
                  StopRequest *stop = nullptr);

// What follows a failed read of a source's teams: that the source is as it was.
QString sourceUntouched(const QString &sourceFile);

// Unpacks another game file, a source of changes or its base, through a private copy in a temporary
// folder made from packed (its bytes, read by the caller and checked to be a packed game file):
// *unpacked receives its unpacked data, whose teams tables::rowsFromGameFile takes once
// team_source::checkHoldsTeams has found them teams. sourceFile is only named in messages: it is
// never written, locked or unpacked beside itself. *leftBehind and stop as for listTeams().
bool readGameFileTeams(const QString &sourceFile, const QByteArray &packed, const QString &toolPath,
                       QByteArray *unpacked, QString *error, QString *leftBehind,
                       int toolTimeoutMs = kToolTimeoutMs, StopRequest *stop = nullptr);

} // namespace zelmor::private_copy
