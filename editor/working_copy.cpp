#include "working_copy.h"

#include "shown_path.h"
#include "team_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelmor {

using Direction = CompressionTool::Direction;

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
                     .arg(shownPath(workingCopyPath()))
                     .arg(workingCopy.size())
                     .arg(m_loadedSize);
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
            m_fileName.isEmpty() ? kGameFileName : m_fileName};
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
    if (!info.isFile()) {
        *error = QStringLiteral("The file %1 does not exist. Choose the game's %2.")
                     .arg(shownPath(picked), kGameFileName);
        return false;
    }
    const QString fileName = info.absoluteFilePath();
    if (fileName != m_fileName && !takeLock(fileName, error))
        return false;
    m_fileName = fileName;
    m_fileTitle = info.fileName();
    if (!startRun(Step::Load, m_fileName, error)) {
        // The table's teams belong to the previous file, whose working copy is no longer ours.
        m_table.clear();
        return false;
    }
    return true;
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
    m_tool.abandon(kCloseWaitMs);
    m_satOtvori.stop();
    m_sat.stop();
    m_pending = Step::None;
    if (m_fileName.isEmpty())
        return true;

    // A packed result that was never copied back (dropped, or its copy-back failed) is ours too.
    QStringList undeleted;
    for (const QString &path : {workingCopyPath(), compressedResultPath()}) {
        if (QFile::exists(path) && !QFile::remove(path))
            undeleted.append(shownPath(path));
    }
    // Released only now: until the working copy is gone, another editor must not start on it.
    m_lock.release();
    if (!undeleted.isEmpty()) {
        *error = QStringLiteral("%1 could not be deleted; you can delete it by hand.")
                     .arg(undeleted.join(QStringLiteral(" and ")));
        return false;
    }
    return true;
}

bool WorkingCopy::takeLock(const QString &fileName, QString *error)
{
    // Held for as long as the file is open; the previous file's lock goes with this call.
    switch (m_lock.take(fileName, error)) {
    case game_file::Lock::Outcome::Taken:
        return true;
    case game_file::Lock::Outcome::Held:
        *error = QStringLiteral("The game file %1 is open in another editor (process %2 on %3). "
                                "Close it there, then open it here; nothing was changed.")
                     .arg(shownPath(fileName))
                     .arg(m_lock.holderPid())
                     .arg(m_lock.holderHost().isEmpty() ? QStringLiteral("this computer")
                                                        : m_lock.holderHost());
        return false;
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
    if (!m_toolOk) {
        // After a failed unpack the table would show teams of a file that is no longer open.
        if (step == Step::Load)
            m_table.clear();
        emit failed(m_toolError);
        return;
    }
    if (step == Step::CopyBack) {
        if (!copyBack(&error)) {
            emit failed(error);
            return;
        }
        emit copiedBack();
    }
    if (loadTable(&error))
        emit loaded();
    else
        emit failed(error);
}

bool WorkingCopy::copyBack(QString *error)
{
    game_file::Fault fault = game_file::Fault::None;
    if (game_file::replaceChecked({m_fileName, workingCopyPath(), m_loadedSize,
                                   compressedResultPath(), m_tool.programPath()},
                                  error, &fault))
        return true;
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
