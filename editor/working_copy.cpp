#include "working_copy.h"

#include "platform/user_file.h"
#include "shown_path.h"
#include "team_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelmor {

using Direction = CompressionTool::Direction;

namespace {

std::function<void(const QString &)> &cleanUpDeleteHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

void setCleanUpDeleteHookForTests(std::function<void(const QString &file)> hook)
{
    cleanUpDeleteHook() = std::move(hook);
}

WorkingCopy::WorkingCopy(TeamTable &table, const QString &toolPath, QObject *parent)
    : QObject(parent), m_table(table), m_tool(toolPath)
{
    m_satOtvori.setObjectName(QStringLiteral("sat_otvori"));
    m_sat.setObjectName(QStringLiteral("sat"));
    for (QTimer *timer : {&m_satOtvori, &m_sat}) {
        timer->setSingleShot(true);
        timer->setInterval(kFollowUpDelayMs);
        // A coarse timer may fire a few milliseconds early; the delay is meant as a floor.
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &WorkingCopy::onTimer);
    }
    connect(&m_tool, &CompressionTool::finished, this, &WorkingCopy::onToolFinished);
    // The editor's user sees the tool at work in a window of its own (on Windows).
    m_tool.setWindow(ToolWindow::Normal);
}

WorkingCopy::~WorkingCopy() = default;

QString WorkingCopy::workingCopyPath() const
{
    return m_fileName.isEmpty() ? QString()
                                : CompressionTool::outputPath(Direction::Unpack, m_fileName);
}

QString WorkingCopy::compressedResultPath() const
{
    return m_fileName.isEmpty() ? QString()
                                : CompressionTool::outputPath(Direction::Pack, workingCopyPath());
}

bool WorkingCopy::hasLoadedFile() const
{
    return !isBusy() && !m_closed && m_table.isLoaded();
}

bool WorkingCopy::checkEditable(const QString &action, QString *error) const
{
    if (m_closed || isBusy()) {
        *error = refusal(QStringLiteral(", then %1 again").arg(action));
        return false;
    }
    if (!m_table.isLoaded()) {
        *error = QStringLiteral("No game file is loaded. Open %1 first.").arg(kGameFileName);
        return false;
    }
    const QFileInfo workingCopy(workingCopyPath());
    if (!workingCopy.exists()) {
        *error = QStringLiteral("The working copy %1 is gone (deleted by another program?). "
                                "Open the game file again; edits not yet saved are lost.")
                     .arg(shownPath(workingCopyPath()));
        return false;
    }
    if (workingCopy.size() != m_loadedSize) {
        *error = QStringLiteral("The working copy %1 has changed since it was loaded (%2 bytes, "
                                "it had %3): another program wrote to it. Open the game file "
                                "again; edits not yet saved are lost.")
                     .arg(shownPath(workingCopyPath()), QString::number(workingCopy.size()),
                          QString::number(m_loadedSize));
        return false;
    }
    return true;
}

QString WorkingCopy::refusal(const QString &then) const
{
    if (m_closed)
        return QStringLiteral("The editor is closing; nothing more can be done with the game "
                              "file.");
    return QStringLiteral("The compression tool is still at work. Wait until it has finished%1.")
        .arg(then);
}

OpenDialogRequest WorkingCopy::openDialogRequest() const
{
    return {QStringLiteral("Select ") + kGameFileName,
            kGameFileName + QStringLiteral(" (") + kGameFileName + QStringLiteral(")"),
            m_lastPicked.isEmpty() ? kGameFileName : m_lastPicked};
}

QString WorkingCopy::openingWorkingCopyPath() const
{
    return m_opening ? CompressionTool::outputPath(Direction::Unpack, m_opening->fileName)
                     : QString();
}

bool WorkingCopy::open(const FilePicker &pick, QString *error)
{
    if (m_closed || isBusy()) {
        *error = refusal(QStringLiteral(", then open the file"));
        return false;
    }
    const QString picked = pick(openDialogRequest());
    if (picked.isEmpty())
        return true;
    const QFileInfo info(picked);
    m_lastPicked = info.absoluteFilePath();
    // A named pipe or a device would hold the tool, and the window, up for good.
    if (!user_file::checkIsFile(picked, QStringLiteral("The file"), error)) {
        *error += QStringLiteral(" Choose the game's %1.").arg(kGameFileName);
        return false;
    }
    const QString fileName = info.absoluteFilePath();
    game_file::Lock lock;
    if (fileName != m_fileName) {
        // Its lock is ours already: another editor's message would name this very process.
        if (!m_fileName.isEmpty() && user_file::isSameFile(fileName, m_fileName)) {
            *error = QStringLiteral("The game file %1 is already open in this window, as %2. To "
                                    "unpack it afresh, open it by that name; nothing was "
                                    "changed.")
                         .arg(shownPath(fileName), shownPath(m_fileName));
            return false;
        }
        if (!takeLock(lock, fileName, error))
            return false;
    }
    m_opening.emplace(Opening{fileName, info.fileName(), std::move(lock)});
    if (!startRun(Step::Load, fileName, error)) {
        // The tool never ran: every file is as it was, the new file's lock goes.
        m_opening.reset();
        return false;
    }
    return true;
}

void WorkingCopy::finishOpening(TeamTable &&fresh)
{
    const bool reopened = m_opening->fileName == m_fileName;
    QStringList undeleted;
    if (!m_fileName.isEmpty() && !reopened) {
        // A packed result that was never copied back belongs to the earlier file too.
        for (const QString &path : {workingCopyPath(), compressedResultPath()}) {
            if (QFile::exists(path) && !QFile::remove(path))
                undeleted.append(shownPath(path));
        }
    }
    // The earlier lock goes only now, once its working copy is gone.
    if (m_opening->lock.isTaken())
        m_lock = std::move(m_opening->lock);
    m_fileName = m_opening->fileName;
    m_fileTitle = m_opening->fileTitle;
    m_opening.reset();
    m_table = std::move(fresh);
    m_loadedSize = QFileInfo(workingCopyPath()).size();
    if (!undeleted.isEmpty())
        emit leftOver(QStringLiteral("%1 is open. %2, left from the game file opened before, "
                                     "could not be deleted; you can delete it by hand.")
                          .arg(shownPath(m_fileName), undeleted.join(QStringLiteral(" and "))));
}

void WorkingCopy::dropOpening()
{
    // The tool removed any older file of that name before it started: what is there now is this
    // run's, incomplete or refused. When the open file itself was being opened again, that was
    // its working copy, and the table's teams have no file behind them any more.
    QFile::remove(openingWorkingCopyPath());
    if (m_opening->fileName == m_fileName)
        m_table.clear();
    m_opening.reset();
}

bool WorkingCopy::load(QString *error)
{
    if (m_closed || isBusy()) {
        *error = refusal(QString());
        return false;
    }
    if (m_fileName.isEmpty()) {
        *error = QStringLiteral("No game file is open. Open %1 first.").arg(kGameFileName);
        return false;
    }
    return loadTable(error);
}

bool WorkingCopy::loadTable(QString *error)
{
    if (!m_table.load(workingCopyPath(), error))
        return false;
    // Nothing here changes the working copy's size; a change means another program wrote it.
    m_loadedSize = QFileInfo(workingCopyPath()).size();
    return true;
}

bool WorkingCopy::startCopyBack(QString *error)
{
    if (!checkEditable(QStringLiteral("save"), error))
        return false;
    return startRun(Step::CopyBack, workingCopyPath(), error);
}

bool WorkingCopy::cleanUp(QString *error)
{
    m_closed = true;
    QString toolLeft;
    m_tool.abandon(kCloseWaitMs, &toolLeft);
    m_satOtvori.stop();
    m_sat.stop();
    m_pending = Step::None;

    // A packed result that was never copied back (dropped, or its copy-back failed) is ours too,
    // and so is the working copy of a file whose open was under way.
    QStringList paths;
    if (!m_fileName.isEmpty())
        paths << workingCopyPath() << compressedResultPath();
    if (m_opening && !paths.contains(openingWorkingCopyPath()))
        paths << openingWorkingCopyPath();
    QStringList undeleted;
    for (const QString &path : std::as_const(paths)) {
        if (!QFile::exists(path))
            continue;
        if (cleanUpDeleteHook())
            cleanUpDeleteHook()(path);
        if (!QFile::remove(path))
            undeleted.append(shownPath(path));
    }
    // Released only now: until the working copy is gone, another editor must not start on it.
    m_opening.reset();
    m_lock.release();
    QStringList problems;
    if (!undeleted.isEmpty())
        problems << QStringLiteral("%1 could not be deleted; you can delete it by hand.")
                        .arg(undeleted.join(QStringLiteral(" and ")));
    // A tool stopped mid-run whose unfinished file stayed says so too.
    if (!toolLeft.isEmpty())
        problems << toolLeft;
    if (!problems.isEmpty()) {
        *error = problems.join(QLatin1Char(' '));
        return false;
    }
    return true;
}

bool WorkingCopy::takeLock(game_file::Lock &lock, const QString &fileName, QString *error)
{
    switch (lock.take(fileName, error)) {
    case game_file::Lock::Outcome::Taken:
        return true;
    case game_file::Lock::Outcome::Held: {
        const QString host =
            lock.holderHost().isEmpty() ? QStringLiteral("this computer") : lock.holderHost();
        if (lock.holder() == game_file::Lock::Holder::Batch)
            *error = QStringLiteral("The game file %1 is being changed by %2 (process %3 on %4). "
                                    "Try again when it has finished; nothing was changed.")
                         .arg(shownPath(fileName), game_file::kBatchProgramName,
                              QString::number(lock.holderPid()), host);
        else
            *error = QStringLiteral("The game file %1 is open in another editor (process %2 on "
                                    "%3). Close it there, then open it here; nothing was "
                                    "changed.")
                         .arg(shownPath(fileName), QString::number(lock.holderPid()), host);
        return false;
    }
    case game_file::Lock::Outcome::Failed:
        break;
    }
    return false;
}

bool WorkingCopy::startRun(Step step, const QString &input, QString *error)
{
    // The run's state is in place before the tool starts, so whenever its end arrives it finds
    // the step it belongs to.
    m_pending = step;
    m_timerFired = false;
    m_toolEnded = false;
    m_toolOk = false;
    m_toolError.clear();
    const Direction direction = step == Step::Load ? Direction::Unpack : Direction::Pack;
    if (!m_tool.start(direction, input, error)) {
        m_pending = Step::None;
        return false;
    }
    (step == Step::Load ? m_satOtvori : m_sat).start();
    emit busyChanged(true);
    return true;
}

void WorkingCopy::onToolFinished(bool ok, const QString &error)
{
    m_toolEnded = true;
    m_toolOk = ok;
    m_toolError = error;
    runFollowUpWhenReady();
}

void WorkingCopy::onTimer()
{
    m_timerFired = true;
    runFollowUpWhenReady();
}

void WorkingCopy::runFollowUpWhenReady()
{
    if (m_pending == Step::None || m_followUpRunning || !m_timerFired || !m_toolEnded)
        return;
    // Busy until the step is over: nothing may start a new run between copy-back and load.
    m_followUpRunning = true;
    m_satOtvori.stop();
    m_sat.stop();
    runFollowUp(m_pending);
    m_followUpRunning = false;
    m_pending = Step::None;
    emit busyChanged(false);
}

void WorkingCopy::runFollowUp(Step step)
{
    QString error;
    if (step == Step::Load) {
        // Loaded aside, so that a file that fails leaves the table with the teams of the file
        // that stays open.
        TeamTable fresh;
        fresh.setIndeks(m_table.indeks());
        if (m_toolOk && fresh.load(openingWorkingCopyPath(), &error)) {
            finishOpening(std::move(fresh));
            emit loaded();
        } else {
            dropOpening();
            reportFailure(m_toolOk ? error : m_toolError);
        }
        return;
    }
    if (!m_toolOk) {
        reportFailure(m_toolError);
        return;
    }
    QString cause;
    const bool copied = copyBack(&cause, &error);
    // On Windows the wait for a game file that another program holds keeps the event loop
    // running: a session's end may have closed the window meanwhile, and there is nothing left
    // to load or to tell.
    if (m_closed)
        return;
    if (!copied) {
        reportFailure(error, cause);
        return;
    }
    emit copiedBack();
    if (loadTable(&error))
        emit loaded();
    else
        reportFailure(error);
}

void WorkingCopy::reportFailure(const QString &message, const QString &cause)
{
    m_failureCause = cause.isNull() ? message : cause;
    emit failed(message);
}

bool WorkingCopy::copyBack(QString *cause, QString *error)
{
    game_file::Fault fault = game_file::Fault::None;
    m_keepWarning.clear();
    if (game_file::replaceChecked({m_fileName, workingCopyPath(), m_loadedSize,
                                   compressedResultPath(), m_tool.programPath()},
                                  error, &fault, &m_keepWarning))
        return true;
    *cause = *error;
    if (fault == game_file::Fault::WorkingCopy)
        *error += QStringLiteral(" The game file is unchanged; open it again.");
    else if (fault == game_file::Fault::GameFile && !QFileInfo::exists(m_fileName))
        *error += QStringLiteral(" Your edits are still in the working copy; put the game file "
                                 "back and save again.");
    else
        *error += QStringLiteral(" The game file is unchanged and your edits are still in the "
                                 "working copy; fix this and save again.");
    return false;
}

} // namespace zelmor
