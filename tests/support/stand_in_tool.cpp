// A stand-in for the compression tool that runs on every platform, a shell script being no
// program on Windows. Called as the tool is ("NAME -d" unpacks to NAME.unzlib, "NAME" packs to
// NAME.zlib), it follows the steps in unpack-steps or pack-steps beside it, one per line:
//   sleep MS     waits
//   say TEXT     writes a line to the error output
//   write TEXT   makes the output file hold TEXT (nothing after "write")
//   copy PATH    makes the output file a copy of PATH
//   real         runs the real tool (real-zlib2.dll beside it) with the same arguments; when
//                that fails, the stand-in ends as the tool ended
//   exit N       ends with exit code N
//   crash        ends abnormally, as a killed program does
//   record LABEL DIR   writes DIR/run.PID.started: "copy=LABEL", its current folder and its
//                arguments, one "name=value" a line (written whole, then renamed into place)
//   hold PATH    waits until PATH exists, at most 20 s
//   ended DIR    makes DIR/run.PID.ended
// Without a steps file it runs the real tool; after the last step it ends with exit code 0.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

[[noreturn]] void crash()
{
#ifdef Q_OS_WIN
    // An access violation's status, without the debugger Wine would start for a real one.
    ::TerminateProcess(::GetCurrentProcess(), 0xC0000005);
#else
    std::raise(SIGKILL);
#endif
    std::abort();
}

int runRealTool(const QStringList &arguments)
{
    QProcess real;
    real.setProcessChannelMode(QProcess::ForwardedChannels);
    real.start(QCoreApplication::applicationDirPath() + QStringLiteral("/real-zlib2.dll"),
               arguments);
    if (!real.waitForFinished(-1)) {
        std::fprintf(stderr, "stand-in: the real tool did not run: %s\n",
                     qPrintable(real.errorString()));
        return 127;
    }
    if (real.exitStatus() != QProcess::NormalExit)
        crash();
    return real.exitCode();
}

bool writeOutput(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QString runRecord(const QString &folder, const QString &suffix)
{
    return folder + QStringLiteral("/run.%1%2").arg(QCoreApplication::applicationPid()).arg(suffix);
}

bool record(const QString &label, const QString &folder, const QStringList &arguments)
{
    QByteArray lines = "copy=" + label.toUtf8() +
                       "\ncwd=" + QDir::current().canonicalPath().toUtf8() +
                       "\nargc=" + QByteArray::number(arguments.size()) + '\n';
    for (const QString &argument : arguments)
        lines += "arg=" + argument.toUtf8() + '\n';
    const QString temporary = runRecord(folder, QStringLiteral(".tmp"));
    return writeOutput(temporary, lines) &&
           QFile::rename(temporary, runRecord(folder, QStringLiteral(".started")));
}

void hold(const QString &path)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path) && waited.elapsed() < 20000)
        QThread::msleep(50);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const bool unpack = arguments.size() > 1 && arguments.at(1) == QLatin1String("-d");
    const QString output =
        arguments.at(0) + (unpack ? QStringLiteral(".unzlib") : QStringLiteral(".zlib"));

    QFile stepsFile(QCoreApplication::applicationDirPath() +
                    (unpack ? QStringLiteral("/unpack-steps") : QStringLiteral("/pack-steps")));
    if (!stepsFile.exists())
        return runRealTool(arguments);
    if (!stepsFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "stand-in: cannot read its steps\n");
        return 127;
    }
    const QStringList steps = QString::fromUtf8(stepsFile.readAll()).split(QLatin1Char('\n'));
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString rest = step.section(QLatin1Char(' '), 1);
        if (verb.isEmpty())
            continue;
        if (verb == QLatin1String("sleep")) {
            QThread::msleep(rest.toULong());
        } else if (verb == QLatin1String("say")) {
            std::fprintf(stderr, "%s\n", rest.toLocal8Bit().constData());
            std::fflush(stderr);
        } else if (verb == QLatin1String("write")) {
            if (!writeOutput(output, rest.toUtf8()))
                return 127;
        } else if (verb == QLatin1String("copy")) {
            QFile source(rest);
            if (!source.open(QIODevice::ReadOnly) || !writeOutput(output, source.readAll()))
                return 127;
        } else if (verb == QLatin1String("real")) {
            if (const int code = runRealTool(arguments); code != 0)
                return code;
        } else if (verb == QLatin1String("exit")) {
            return rest.toInt();
        } else if (verb == QLatin1String("crash")) {
            crash();
        } else if (verb == QLatin1String("record")) {
            if (!record(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1),
                        arguments))
                return 127;
        } else if (verb == QLatin1String("hold")) {
            hold(rest);
        } else if (verb == QLatin1String("ended")) {
            if (!writeOutput(runRecord(rest, QStringLiteral(".ended")), QByteArray()))
                return 127;
        } else {
            std::fprintf(stderr, "stand-in: unknown step \"%s\"\n", qPrintable(step));
            return 127;
        }
    }
    return 0;
}
