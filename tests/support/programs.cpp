#include "programs.h"

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace zelmor::test {

QString realToolPath()
{
    return QStringLiteral(ZLIB2_TOOL);
}

ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const RunOptions &options)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(options.environment);
    if (!options.folder.isEmpty())
        process.setWorkingDirectory(options.folder);
#ifndef Q_OS_WIN
    if (options.inChild)
        process.setChildProcessModifier(options.inChild);
#endif
    process.start();
    if (!process.waitForFinished(options.timeoutMs) ||
        process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QString &folder)
{
    RunOptions options;
    options.folder = folder;
    return runProgram(program, arguments, options);
}

QString writeFakeTool(const QString &path, const QString &pack, const QString &unpack,
                      const QString &shebang)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
#ifdef Q_OS_WIN
    Q_UNUSED(shebang)
    if (pack != kRunReal || unpack != kRunReal)
        qFatal("a fake tool that is not the real one cannot run on Windows: skip the test there");
    if (!QFile::copy(realToolPath(), path))
        qFatal("cannot copy the tool to %s", qPrintable(path));
    return path;
#else
    const QString script =
        QStringLiteral("%1\nREAL='%2'\nif [ \"$2\" = \"-d\" ]; then\n%3\nelse\n%4\nfi\n")
            .arg(shebang, realToolPath(), unpack, pack);
    if (!writeFile(path, script.toUtf8()) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("cannot write the fake tool %s", qPrintable(path));
    return path;
#endif
}

bool packWithRealTool(const QByteArray &unpacked, const QString &gameFile)
{
    const QString input = gameFile + QStringLiteral(".to-pack");
    if (!writeFile(input, unpacked))
        return false;
    const ProgramRun run =
        runProgram(realToolPath(), {QFileInfo(input).fileName()}, QFileInfo(input).absolutePath());
    QFile::remove(input);
    QFile::remove(gameFile);
    return run.exitCode == 0 && QFile::rename(input + QStringLiteral(".zlib"), gameFile);
}

bool setFolderReadOnly(const QString &folder, bool readOnly)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder)
    Q_UNUSED(readOnly)
    return false;
#else
    if (::geteuid() == 0)
        return runProgram(QStringLiteral("chattr"), {readOnly ? "+i" : "-i", folder}).exitCode == 0;
    return QFile::setPermissions(folder,
                                 readOnly ? QFile::ReadOwner | QFile::ExeOwner
                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

} // namespace zelmor::test
