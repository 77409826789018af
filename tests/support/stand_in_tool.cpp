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
//   partial      starts a half-written output as the real tool does: a temporary file beside
//                it, named the output's name, a dot and six letters or digits, held open and
//                removed when the stand-in is asked to end (SIGTERM, SIGINT, SIGHUP; on Windows
//                a console event), which then also makes DIR/run.PID.asked for the DIR of an
//                earlier "record"; removed as well when the steps end
//   deaf         from now on ignores being asked to end, so that only a kill ends it
//   flood N      writes N bytes of noise to the error output
//   cut N        cuts the output file to its first N bytes
//   append TEXT  appends TEXT to the file it was given (the input)
//   touch NAME   makes an empty file NAME in the current folder
//   run PROGRAM ARGUMENTS...   runs a program (arguments split at spaces) in the current
//                folder; when it fails, the stand-in ends with exit code 127
// Without a steps file it runs the real tool; after the last step it ends with exit code 0.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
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

// What a request to end must remove and record; set up before the handler can run, so that the
// handler only reads them.
std::string g_temporary;
std::string g_askedRecord;
std::atomic<int> g_temporaryFd{-1};
bool g_deaf = false;

void onAskedToEnd()
{
    const int fd = g_temporaryFd.exchange(-1);
    if (fd >= 0) {
#ifdef Q_OS_WIN
        ::_close(fd);
        ::_unlink(g_temporary.c_str());
#else
        ::close(fd);
        ::unlink(g_temporary.c_str());
#endif
    }
    if (!g_askedRecord.empty()) {
#ifdef Q_OS_WIN
        const int record =
            ::_open(g_askedRecord.c_str(), _O_CREAT | _O_WRONLY, _S_IREAD | _S_IWRITE);
        if (record >= 0)
            ::_close(record);
#else
        const int record = ::open(g_askedRecord.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (record >= 0)
            ::close(record);
#endif
    }
}

#ifdef Q_OS_WIN
BOOL WINAPI onConsoleEvent(DWORD)
{
    onAskedToEnd();
    return FALSE; // the default handler ends the process
}

BOOL WINAPI ignoreConsoleEvent(DWORD)
{
    return TRUE;
}
#else
extern "C" void onSignal(int signal)
{
    onAskedToEnd();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

bool startPartialOutput(const QString &output)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name;
    for (int attempt = 0; attempt < 100 && name.isEmpty(); ++attempt) {
        name = output + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[std::rand() % (sizeof kLetters - 1)]);
        if (QFile::exists(name))
            name.clear();
    }
    g_temporary = QFile::encodeName(name).toStdString();
#ifdef Q_OS_WIN
    if (!g_deaf)
        ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    const int fd = ::_open(g_temporary.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                           _S_IREAD | _S_IWRITE);
#else
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (!g_deaf)
            ::sigaction(signal, &action, nullptr);
    }
    const int fd = ::open(g_temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
#endif
    if (fd < 0)
        return false;
    g_temporaryFd = fd;
    const char bytes[] = "half of a packed game file";
#ifdef Q_OS_WIN
    return ::_write(fd, bytes, sizeof bytes) == int(sizeof bytes);
#else
    return ::write(fd, bytes, sizeof bytes) == ssize_t(sizeof bytes);
#endif
}

void becomeDeaf()
{
    g_deaf = true;
#ifdef Q_OS_WIN
    ::SetConsoleCtrlHandler(ignoreConsoleEvent, TRUE);
#else
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_IGN);
#endif
}

bool flood(qint64 bytes)
{
    const QByteArray noise = QByteArray("noise noise noise\n").repeated(4096);
    for (qint64 written = 0; written < bytes; written += noise.size()) {
        const size_t size = size_t(std::min<qint64>(noise.size(), bytes - written));
        if (std::fwrite(noise.constData(), 1, size, stderr) != size)
            return false;
    }
    return std::fflush(stderr) == 0;
}

bool runProgram(const QString &commandLine)
{
    QStringList parts = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(parts.takeFirst(), parts);
    return program.waitForFinished(-1) && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

void hold(const QString &path)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path) && waited.elapsed() < 20000)
        QThread::msleep(50);
}

// Follows the steps for the call with these arguments, whose output is output; the exit code.
int follow(const QStringList &steps, const QStringList &arguments, const QString &output)
{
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
            const QString folder = rest.section(QLatin1Char(' '), 1);
            g_askedRecord =
                QFile::encodeName(runRecord(folder, QStringLiteral(".asked"))).toStdString();
            if (!record(rest.section(QLatin1Char(' '), 0, 0), folder, arguments))
                return 127;
        } else if (verb == QLatin1String("hold")) {
            hold(rest);
        } else if (verb == QLatin1String("ended")) {
            if (!writeOutput(runRecord(rest, QStringLiteral(".ended")), QByteArray()))
                return 127;
        } else if (verb == QLatin1String("partial")) {
            if (!startPartialOutput(output))
                return 127;
        } else if (verb == QLatin1String("deaf")) {
            becomeDeaf();
        } else if (verb == QLatin1String("flood")) {
            if (!flood(rest.toLongLong()))
                return 127;
        } else if (verb == QLatin1String("cut")) {
            if (!QFile::resize(output, rest.toLongLong()))
                return 127;
        } else if (verb == QLatin1String("append")) {
            QFile input(arguments.at(0));
            if (!input.open(QIODevice::Append) ||
                input.write(rest.toUtf8()) != rest.toUtf8().size())
                return 127;
        } else if (verb == QLatin1String("touch")) {
            if (!writeOutput(rest, QByteArray()))
                return 127;
        } else if (verb == QLatin1String("run")) {
            if (!runProgram(rest))
                return 127;
        } else {
            std::fprintf(stderr, "stand-in: unknown step \"%s\"\n", qPrintable(step));
            return 127;
        }
    }
    return 0;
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
    std::srand(unsigned(QCoreApplication::applicationPid()));
    const int code = follow(steps, arguments, output);
    // A half-written output that no one asked to remove goes as the real tool's does on failure.
    if (const int fd = g_temporaryFd.exchange(-1); fd >= 0) {
#ifdef Q_OS_WIN
        ::_close(fd);
#else
        ::close(fd);
#endif
        QFile::remove(QFile::decodeName(g_temporary.c_str()));
    }
    return code;
}
