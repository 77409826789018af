#include "compression_tool.h"

#include "shown_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace zelmor {

namespace {

constexpr int kTerminateWaitMs = 1000;
constexpr int kKillWaitMs = 1000;
// The tool reports a fault in one line; a message keeps no more than this of what it printed.
constexpr qsizetype kErrorTailBytes = 500;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The tool's temporary files for output that are in output's folder now, by name.
QStringList toolTemporaries(const QString &output)
{
    const QFileInfo info(output);
    const QString prefix = info.fileName() + QLatin1Char('.');
    QStringList found;
    const QStringList names =
        QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QStringView tail = QStringView(name).right(6);
        if (std::all_of(tail.begin(), tail.end(), isAsciiLetterOrDigit))
            found.append(name);
    }
    return found;
}

} // namespace

CompressionTool::CompressionTool(const QString &programPath, QObject *parent)
    : QObject(parent), m_programPath(programPath.isEmpty() ? defaultProgramPath() : programPath)
{
}

CompressionTool::~CompressionTool()
{
    abandon(0);
}

QString CompressionTool::defaultProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(kProgramName);
}

QStringList CompressionTool::bareNamePaths()
{
    // Both are absolute: a bare name would make QProcess search PATH and could start some other
    // zlib2.dll.
    const QString ownFolder = QCoreApplication::applicationDirPath();
    return {ownFolder.isEmpty() ? QString() : QDir(ownFolder).filePath(kProgramName),
            QDir::current().absoluteFilePath(kProgramName)};
}

QString CompressionTool::outputPath(Direction direction, const QString &input)
{
    return input + (direction == Direction::Unpack ? kUnpackedSuffix : kPackedSuffix);
}

QStringList CompressionTool::argumentsFor(Direction direction, const QString &input)
{
    QStringList arguments{QFileInfo(input).fileName()};
    if (direction == Direction::Unpack)
        arguments.append(QStringLiteral("-d"));
    return arguments;
}

void CompressionTool::prepare(QProcess &process, const QStringList &arguments,
                              const QString &workingFolder)
{
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // The tool's output is only read for the message of a failed run, and a tool left running
    // must not hold on to a caller's input or output pipe after the caller has ended.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
}

bool CompressionTool::start(Direction direction, const QString &input, QString *error)
{
    const QFileInfo info(input);
    return start(argumentsFor(direction, input), info.absolutePath(),
                 outputPath(direction, info.absoluteFilePath()), error);
}

QString CompressionTool::findByBareName(QString *error)
{
    const QStringList candidates = bareNamePaths();
    for (const QString &tool : candidates) {
        if (!tool.isEmpty() && QFileInfo(tool).isFile())
            return tool;
    }
    const QString ownTool = candidates.at(0);
    // Double-clicked, a program's current folder is its own: one place was looked in, not two.
    // (The folders are compared, which exist; two missing files would always compare equal.)
    const auto folderOf = [](const QString &path) {
        return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    };
    QString looked;
    if (ownTool.isEmpty())
        looked = QStringLiteral("'(own folder unknown)' and '%1'").arg(shownPath(candidates.at(1)));
    else if (folderOf(ownTool) == folderOf(candidates.at(1)))
        looked = QStringLiteral("'%1'").arg(shownPath(ownTool));
    else
        looked =
            QStringLiteral("'%1' and '%2'").arg(shownPath(ownTool), shownPath(candidates.at(1)));
    *error = QStringLiteral("%1 not found; looked for %2. Put %1 next to %3 or in the current "
                            "folder.")
                 .arg(kProgramName, looked, QCoreApplication::applicationName());
    return QString();
}

bool CompressionTool::run(Direction direction, const QString &input, QString *error, int timeoutMs,
                          QString *leftBehind)
{
    if (m_waiting) {
        *error = QStringLiteral("The compression tool is still running. Wait until it has "
                                "finished and try again.");
        return false;
    }
    QEventLoop loop;
    bool ok = false;
    QString message;
    const QMetaObject::Connection ended =
        connect(this, &CompressionTool::finished, &loop, [&](bool good, const QString &why) {
            ok = good;
            message = why;
            loop.quit();
        });
    if (!start(direction, input, error)) {
        disconnect(ended);
        return false;
    }
    QTimer bound;
    bound.setSingleShot(true);
    bool overTime = false;
    connect(&bound, &QTimer::timeout, &loop, [&] {
        overTime = true;
        loop.quit();
    });
    bound.start(timeoutMs);
    m_interrupted = false;
    m_waiting = &loop;
    // An event loop rather than QProcess::waitForFinished(): the error output is read as it
    // comes (only its tail kept), and a termination signal's handler gets its turn.
    loop.exec();
    m_waiting = nullptr;
    disconnect(ended);
    if (overTime || m_interrupted) {
        const QString command = commandLine();
        QString left;
        const bool clean = abandon(0, &left);
        *error = overTime ? QStringLiteral("The compression tool did not finish within %1 seconds "
                                           "and was stopped: %2")
                                .arg(QString::number(timeoutMs / 1000.0), command)
                          : QStringLiteral("The compression tool was stopped while running %1: "
                                           "the program was asked to end.")
                                .arg(command);
        if (!clean) {
            *error += QLatin1Char(' ') + left;
            if (leftBehind)
                *leftBehind = left;
        }
        return false;
    }
    if (!ok)
        *error = message;
    return ok;
}

void CompressionTool::interrupt()
{
    if (!m_waiting)
        return;
    m_interrupted = true;
    m_waiting->quit();
}

bool CompressionTool::start(const QStringList &arguments, const QString &workingFolder,
                            const QString &expectedOutput, QString *error)
{
    if (isRunning()) {
        *error = QStringLiteral("The compression tool is still running. Wait until it has "
                                "finished and try again.");
        return false;
    }
    if (!isRunnableTool(m_programPath)) {
        *error =
            QStringLiteral("The compression tool %1 was not found or cannot be run. Put %2 "
                           "in the folder of %3 and try again.")
                .arg(shownPath(m_programPath), kProgramName, QCoreApplication::applicationName());
        return false;
    }
    if (QFile::exists(expectedOutput) && !QFile::remove(expectedOutput)) {
        *error = QStringLiteral("The old file %1 cannot be removed, so the compression tool's new "
                                "output could not be told apart from it. Remove it and try "
                                "again.")
                     .arg(shownPath(expectedOutput));
        return false;
    }

    if (m_process) {
        // This may run inside the previous run's finished(), so the process must outlive it.
        m_process->disconnect(this);
        m_process->deleteLater();
        m_errors->deleteLater();
    }
    m_process = new QProcess(this);
    m_errors = new ToolErrorOutput(kErrorTailBytes, this);
    m_expectedOutput = expectedOutput;
    m_temporariesBefore = toolTemporaries(expectedOutput);
    m_ended = false;
    m_process->setProgram(m_programPath);
    prepare(*m_process, arguments, workingFolder);
    m_errors->attach(*m_process, m_window);
    connect(m_process, &QProcess::finished, this, &CompressionTool::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &CompressionTool::onErrorOccurred);
    m_starting = true;
    m_process->start();
    m_starting = false;
    return true;
}

bool CompressionTool::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool CompressionTool::abandon(int msecs, QString *error)
{
    if (!m_process)
        return true;
    m_process->disconnect(this);
    m_errors->deleteLater();
    m_errors = nullptr;
    if (m_process->state() == QProcess::NotRunning) {
        // Its end has been handled as it came, a crash's leftovers included.
        m_process->deleteLater();
        m_process = nullptr;
        return true;
    }
    bool ended = m_process->waitForFinished(msecs);
    // Asked first where it can be (Linux), the tool removes its half-written temporary file
    // itself; on Windows it is killed at once, since asking would only cost the wait.
    if (!ended && askToolToEnd(*m_process))
        ended = m_process->waitForFinished(kTerminateWaitMs);
    if (!ended) {
        m_process->kill();
        ended = m_process->waitForFinished(kKillWaitMs);
    }
    if (!ended) {
        // A process that even a kill does not end within a second (stuck in the kernel) is left
        // to the system: QProcess's destructor would wait for it again, without a bound.
        const qint64 pid = m_process->processId();
        m_process->setParent(nullptr);
        m_process = nullptr;
        if (error)
            *error = QStringLiteral("The compression tool (process %1) could not be ended and "
                                    "may still write beside %2.")
                         .arg(QString::number(pid), shownPath(m_expectedOutput));
        return false;
    }
    const QStringList left = removeLeftovers();
    m_process->deleteLater();
    m_process = nullptr;
    if (left.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("The compression tool's unfinished file %1 could not be deleted; "
                                "delete it by hand.")
                     .arg(left.join(QStringLiteral(", ")));
    return false;
}

QStringList CompressionTool::removeLeftovers()
{
    const QDir folder = QFileInfo(m_expectedOutput).absoluteDir();
    QStringList undeleted;
    for (const QString &name : toolTemporaries(m_expectedOutput)) {
        if (!m_temporariesBefore.contains(name) && !QFile::remove(folder.filePath(name)))
            undeleted.append(shownPath(folder.filePath(name)));
    }
    return undeleted;
}

void CompressionTool::emitFinished(bool ok, const QString &error)
{
    if (m_ended)
        return;
    m_ended = true;
    emit finished(ok, error);
}

void CompressionTool::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // Only the tail is kept, so a tool that floods its error output cannot take the program's
    // memory with it.
    QString details = QString::fromLocal8Bit(m_errors->tail()).trimmed();
    if (!m_privateInput.isEmpty())
        details.replace(m_privateInput, m_shownInput);
    // The tool's own words may end without a full stop ("... then try again"), and callers append
    // sentences of their own to this message.
    const bool ended = details.isEmpty() || details.endsWith(QLatin1Char('.')) ||
                       details.endsWith(QLatin1Char('!')) || details.endsWith(QLatin1Char('?'));
    const QString said = details.isEmpty() ? QString()
                                           : QStringLiteral("\n\nThe tool said: ") + details +
                                                 (ended ? QString() : QStringLiteral("."));
    if (status != QProcess::NormalExit) {
        // Killed or crashed, the tool had no chance to remove its half-written file.
        const QStringList left = removeLeftovers();
        const QString leftNote =
            left.isEmpty() ? QString()
                           : QStringLiteral(" Its unfinished file %1 could not be deleted; delete "
                                            "it by hand.")
                                 .arg(left.join(QStringLiteral(", ")));
        emitFinished(false, QStringLiteral("The compression tool stopped abnormally while "
                                           "running %1.")
                                    .arg(commandLine()) +
                                leftNote + said);
    } else if (exitCode != 0) {
        emitFinished(false, QStringLiteral("The compression tool failed with exit code %1 while "
                                           "running %2.")
                                    .arg(QString::number(exitCode), commandLine()) +
                                said);
    } else if (!QFileInfo::exists(m_expectedOutput)) {
        emitFinished(false, QStringLiteral("The compression tool ended without writing %1 "
                                           "while running %2.")
                                    .arg(m_privateInput.isEmpty() ? shownPath(m_expectedOutput)
                                                                  : QStringLiteral("its output"),
                                         commandLine()) +
                                said);
    } else {
        emitFinished(true, QString());
    }
}

void CompressionTool::onErrorOccurred(QProcess::ProcessError processError)
{
    // A crash or a non-zero exit also ends in finished(); only a failed start does not.
    if (processError != QProcess::FailedToStart)
        return;
    const QString message = QStringLiteral("The compression tool could not be started (%1): %2")
                                .arg(commandLine(), m_process->errorString());
    if (!m_starting) {
        emitFinished(false, message);
        return;
    }
    // QProcess may report a failed start from inside start(); the caller must see start()
    // return before the end of the run arrives.
    QPointer<QProcess> process = m_process;
    QMetaObject::invokeMethod(
        this,
        [this, process, message] {
            if (process && process == m_process)
                emitFinished(false, message);
        },
        Qt::QueuedConnection);
}

QString CompressionTool::commandLine() const
{
    QStringList parts{quoted(shownPath(m_programPath))};
    for (const QString &argument : m_process->arguments())
        parts.append(quoted(argument == m_privateInput && !m_privateInput.isEmpty() ? m_shownInput
                                                                                    : argument));
    if (!m_privateInput.isEmpty())
        return parts.join(QLatin1Char(' ')) + QStringLiteral(" on a private copy");
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" in ") +
           shownPath(m_process->workingDirectory());
}

} // namespace zelmor
