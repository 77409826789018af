#include "compression_tool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelmor {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

constexpr int kTerminateWaitMs = 1000;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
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

bool CompressionTool::start(const QStringList &arguments, const QString &workingFolder,
                            const QString &expectedOutput, QString *error)
{
    if (isRunning()) {
        *error = QStringLiteral("The compression tool is still running. Wait until it has "
                                "finished and try again.");
        return false;
    }
    const QFileInfo program(m_programPath);
    if (!program.isFile() || !program.isExecutable()) {
        *error = QStringLiteral("The compression tool %1 was not found or cannot be run. Put %2 "
                                "in the editor's folder and try again.")
                     .arg(native(m_programPath), kProgramName);
        return false;
    }
    if (QFile::exists(expectedOutput) && !QFile::remove(expectedOutput)) {
        *error = QStringLiteral("The old file %1 cannot be removed, so the compression tool's new "
                                "output could not be told apart from it. Remove it and try "
                                "again.")
                     .arg(native(expectedOutput));
        return false;
    }

    if (m_process) {
        // This may run inside the previous run's finished(), so the process must outlive it.
        m_process->disconnect(this);
        m_process->deleteLater();
    }
    m_process = new QProcess(this);
    m_expectedOutput = expectedOutput;
    m_process->setProgram(m_programPath);
    m_process->setArguments(arguments);
    m_process->setWorkingDirectory(workingFolder);
    // The tool's output is only read for the message of a failed run.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, &CompressionTool::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &CompressionTool::onErrorOccurred);
    m_process->start();
    return true;
}

bool CompressionTool::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void CompressionTool::abandon(int msecs)
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(msecs)) {
        // Asked politely first, the tool removes its half-written temporary file.
        m_process->terminate();
        if (!m_process->waitForFinished(kTerminateWaitMs)) {
            m_process->kill();
            m_process->waitForFinished(-1);
        }
    }
    m_process->deleteLater();
    m_process = nullptr;
}

void CompressionTool::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // The tool reports a fault in one line; keep the message short whatever it prints.
    const QString details =
        QString::fromLocal8Bit(m_process->readAllStandardError().right(500)).trimmed();
    const QString said =
        details.isEmpty() ? QString() : QStringLiteral("\n\nThe tool said: ") + details;
    if (status != QProcess::NormalExit) {
        emit finished(false, QStringLiteral("The compression tool stopped abnormally while "
                                            "running %1.")
                                     .arg(commandLine()) +
                                 said);
    } else if (exitCode != 0) {
        emit finished(false, QStringLiteral("The compression tool failed with exit code %1 while "
                                            "running %2.")
                                     .arg(exitCode)
                                     .arg(commandLine()) +
                                 said);
    } else if (!QFileInfo::exists(m_expectedOutput)) {
        emit finished(false, QStringLiteral("The compression tool ended without writing %1 "
                                            "while running %2.")
                                     .arg(native(m_expectedOutput), commandLine()) +
                                 said);
    } else {
        emit finished(true, QString());
    }
}

void CompressionTool::onErrorOccurred(QProcess::ProcessError processError)
{
    // A crash or a non-zero exit also ends in finished(); only a failed start does not.
    if (processError != QProcess::FailedToStart)
        return;
    emit finished(false, QStringLiteral("The compression tool could not be started (%1): %2")
                             .arg(commandLine(), m_process->errorString()));
}

QString CompressionTool::commandLine() const
{
    QStringList parts{quoted(native(m_programPath))};
    for (const QString &argument : m_process->arguments())
        parts.append(quoted(argument));
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" in ") +
           native(m_process->workingDirectory());
}

} // namespace zelmor
