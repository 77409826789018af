#pragma once

#include "compression_tool.h"
#include "game_file.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

class TeamTable;

// What the open dialog is asked to show.
struct OpenDialogRequest
{
    QString title;
    QString filter;      // one Qt name filter
    QString initialPath; // preselected file name, or the full name chosen last
};

// The life of the working copy: the game file the user opened (FileName, FileTitle), its
// unpacked copy beside it, the two one-shot timers that start the follow-up steps, the
// copy-back that replaces the game file, and the clean-up at exit.
//
// A follow-up step (load after unpacking; copy-back and load after packing) runs once its timer
// has fired and the tool has ended, in either order, and only when the tool's run succeeded.
// While a run or its follow-up is pending the object is busy: open, load and copy-back are
// refused, and edits of the working copy must wait.
class WorkingCopy : public QObject
{
    Q_OBJECT

public:
    static inline const QString kGameFileName = game_file::kGameFileName;
    static constexpr int kFollowUpDelayMs = 100;
    // How long closing waits for a running tool before ending it.
    static constexpr int kCloseWaitMs = 5000;

    using FilePicker = std::function<QString(const OpenDialogRequest &)>;

    // table: what load fills. toolPath: the compression tool (empty: beside the program).
    explicit WorkingCopy(TeamTable &table, const QString &toolPath = QString(),
                         QObject *parent = nullptr);
    ~WorkingCopy() override;

    // Full and bare name of the open game file; empty before the first open. A file being opened
    // takes the place of the one open before only once its teams are loaded.
    QString fileName() const { return m_fileName; }
    QString fileTitle() const { return m_fileTitle; }
    // The unpacked copy, FileName + ".unzlib", and the tool's packed result beside it (the
    // tool's naming rules).
    QString workingCopyPath() const;
    QString compressedResultPath() const;

    // From the start of a tool run until its follow-up step is over.
    bool isBusy() const { return m_pending != Step::None; }
    // True when the table holds the open file's teams and its working copy may be edited: after
    // a successful load, while no run is pending and before the clean-up.
    bool hasLoadedFile() const;
    // hasLoadedFile(), or false with *error saying why the working copy cannot be edited now
    // and what to do before trying to `action` ("save", "relink") again.
    bool checkEditable(const QString &action, QString *error) const;

    OpenDialogRequest openDialogRequest() const;

    // Asks pick for a game file, takes its lock and has the tool unpack it; the load follows. A
    // cancelled pick (empty name) changes nothing and returns true. False with *error when busy,
    // when the file does not exist, when another program has it open (the game file's lock,
    // game_file::Lock: the message names the editor or zelmor-teams), when this object has the
    // same file open under another name, when the lock cannot be written, or when the tool
    // cannot be started.
    //
    // The file open before stays open (its lock, its working copy, the table's teams) until the
    // new one is: once the new file's teams are loaded, the earlier working copy and packed
    // result are deleted and the earlier lock released (leftOver() when a file cannot be
    // deleted). When the new file fails (refused here, or its unpack or load fails later, with
    // failed()), its lock is released and its working copy deleted, and the earlier file is
    // untouched. Opening the open file again by the same name unpacks it afresh; when that
    // unpack fails, its working copy is gone and the table is emptied.
    bool open(const FilePicker &pick, QString *error);

    // Loads the working copy into the table now. Refused while busy.
    bool load(QString *error);

    // Has the tool pack the working copy; the copy-back and a load follow. Refused while busy or
    // with no loaded file.
    bool startCopyBack(QString *error);

    // Ends the session: a running tool gets a bounded wait, then is ended; a pending follow-up
    // is dropped (the game file is never replaced after this); the working copy (and that of a
    // file still being opened) is deleted. No working copy means nothing to do. The game files'
    // locks are released. False with *error when a file cannot be deleted.
    bool cleanUp(QString *error);

    // What the last failed() said of the fault alone: a failed copy-back's message without
    // what it goes on to say of the edits in the working copy, which a caller that has taken
    // its own edits back out tells otherwise. Any other failure's whole message.
    QString failureCause() const { return m_failureCause; }

    // What the last copy-back said of the game file's untouched copy, kept before its first
    // replacement (game_file::replaceChecked): that none could be kept, and why; empty when it is
    // kept (now or before). Each copy-back sets it afresh before copiedBack(), which it does not
    // stop: the game file was replaced all the same, and the window says this beside its success.
    QString keepWarning() const { return m_keepWarning; }

    // The two follow-up timers, to look at; only this object starts and stops them.
    const QTimer &satOtvori() const { return m_satOtvori; }
    const QTimer &sat() const { return m_sat; }

signals:
    // The table was loaded from the working copy (after open, or after a copy-back).
    void loaded();
    // The game file was replaced by the packed working copy.
    void copiedBack();
    // A follow-up step failed; nothing was loaded or copied.
    void failed(const QString &error);
    // A new file is open, but files of the one open before could not be deleted: says which.
    void leftOver(const QString &message);
    // True when a run starts; false once its follow-up step (with copiedBack(), loaded() or
    // failed()) is over, never before.
    void busyChanged(bool busy);

private:
    enum class Step { None, Load, CopyBack };

    // A game file from its open until its teams are loaded; the file open before stays open
    // meanwhile.
    struct Opening
    {
        QString fileName;
        QString fileTitle;
        game_file::Lock lock; // not taken when the open file is opened again
    };

    QString openingWorkingCopyPath() const;
    bool takeLock(game_file::Lock &lock, const QString &fileName, QString *error);
    void finishOpening(TeamTable &&fresh);
    void dropOpening();
    bool startRun(Step step, const QString &input, QString *error);
    void onToolFinished(bool ok, const QString &error);
    void onTimer();
    void runFollowUpWhenReady();
    void runFollowUp(Step step);
    bool copyBack(QString *cause, QString *error);
    void reportFailure(const QString &message, const QString &cause = QString());
    bool loadTable(QString *error);
    QString refusal(const QString &then) const;

    TeamTable &m_table;
    game_file::Lock m_lock;
    CompressionTool m_tool;
    QTimer m_satOtvori;
    QTimer m_sat;
    QString m_fileName;
    QString m_fileTitle;
    QString m_lastPicked;
    std::optional<Opening> m_opening;
    bool m_closed = false;
    qint64 m_loadedSize = -1;

    Step m_pending = Step::None;
    bool m_followUpRunning = false;
    bool m_timerFired = false;
    bool m_toolEnded = false;
    bool m_toolOk = false;
    QString m_toolError;
    QString m_failureCause;
    QString m_keepWarning;
};

// For tests only: called by WorkingCopy::cleanUp() with each file's name just before it deletes
// it (the working copy, the packed result), so that a test can see what holds at that moment (the
// game file's lock). Null, the default, does nothing; the program never sets it.
void setCleanUpDeleteHookForTests(std::function<void(const QString &file)> hook);

} // namespace zelmor
