// How the programs' text and failures reach their user, run as the real programs: a failure of a
// window program started from the desktop shows in a message box on Windows (standard error on
// Linux), a success shows nothing, a Windows console shows every character of zelmor-teams'
// output whatever its code page, a list that cannot be written is a failure; and the font engine
// the editor picks.

#include "platform.h"
#include "platform/window_platform.h"
#include "programs.h"
#include "test_files.h"
#include "wesys_fixture.h"
#include "working_copy_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using zelmor::test::makeScratchDir;
using zelmor::test::writeFile;

namespace {

// What the user of a program that ends by itself sees of it.
struct Seen
{
    int exitCode = -1; // -1: did not start, crashed, or did not end in time
    // Each message: a message box as "title: text" on Windows; standard error on Linux.
    QStringList messages;
};

#ifdef Q_OS_WIN

// One argument as the C runtime splits a command line: quoted, the backslashes before a quote
// doubled.
QString quotedArgument(const QString &argument)
{
    QString result = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        result += QString(c == '"' ? 2 * backslashes + 1 : backslashes, '\\') + c;
        backslashes = 0;
    }
    return result + QString(2 * backslashes, '\\') + '"';
}

struct BoxSearch
{
    DWORD process = 0;
    const QSet<quintptr> *answered = nullptr;
    HWND box = nullptr;
};

BOOL CALLBACK findBox(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<BoxSearch *>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (owner != search->process || !::IsWindowVisible(window) ||
        std::wcscmp(className, L"#32770") != 0 ||
        search->answered->contains(reinterpret_cast<quintptr>(window)))
        return TRUE;
    search->box = window;
    return FALSE;
}

QString windowText(HWND window)
{
    wchar_t text[4096] = {};
    ::GetWindowTextW(window, text, 4096);
    return QString::fromWCharArray(text);
}

// A message box's text is its static control with text (the icon is one without).
BOOL CALLBACK collectText(HWND child, LPARAM data)
{
    wchar_t className[64] = {};
    ::GetClassNameW(child, className, 64);
    const QString text = windowText(child);
    if (std::wcscmp(className, L"Static") == 0 && !text.isEmpty())
        reinterpret_cast<QStringList *>(data)->append(text);
    return TRUE;
}

// Starts program as Explorer does (no console, no standard handles), reads every message box it
// shows and answers it with OK, as its user would, and waits for its end.
Seen runFromDesktop(const QString &program, const QStringList &arguments, const QString &folder)
{
    QString commandLine = quotedArgument(QDir::toNativeSeparators(program));
    for (const QString &argument : arguments)
        commandLine += ' ' + quotedArgument(argument);
    std::wstring command = commandLine.toStdWString();
    const std::wstring application = QDir::toNativeSeparators(program).toStdWString();
    const std::wstring directory = QDir::toNativeSeparators(folder).toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.c_str(), &startup, &process)) {
        qWarning("cannot start %s: error %lu", qPrintable(program), ::GetLastError());
        return {};
    }
    Seen seen;
    QSet<quintptr> answered;
    const QDeadlineTimer deadline(60000);
    bool ended = false;
    while (!(ended = ::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) &&
           !deadline.hasExpired()) {
        BoxSearch search{process.dwProcessId, &answered};
        ::EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
        if (!search.box)
            continue;
        QStringList texts;
        ::EnumChildWindows(search.box, collectText, reinterpret_cast<LPARAM>(&texts));
        seen.messages.append(windowText(search.box) + ": " + texts.join('\n'));
        answered.insert(reinterpret_cast<quintptr>(search.box));
        ::PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    }
    DWORD exitCode = 0;
    if (ended && ::GetExitCodeProcess(process.hProcess, &exitCode))
        seen.exitCode = int(exitCode);
    else
        ::TerminateProcess(process.hProcess, 255);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return seen;
}

bool runningUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

#else

// A Linux desktop starts a program with no terminal either; its failures go to standard error,
// which the desktop's log keeps.
Seen runFromDesktop(const QString &program, const QStringList &arguments, const QString &folder)
{
    zelmor::test::RunOptions options;
    options.folder = folder;
    options.environment.insert("QT_QPA_PLATFORM", "offscreen");
    const zelmor::test::ProgramRun ran = zelmor::test::runProgram(program, arguments, options);
    Seen seen{ran.exitCode, {}};
    if (!ran.errors.isEmpty())
        seen.messages.append(QString::fromUtf8(ran.errors).trimmed());
    return seen;
}

bool runningUnderWine()
{
    return false;
}

#endif

} // namespace

class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failureIsShown_data();
    void failureIsShown();
    void successShowsNothing();
    void consoleShowsEveryCharacter_data();
    void consoleShowsEveryCharacter();
    void listThatCannotBeWrittenFails();
    void fontEngine_data();
    void fontEngine();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_programFolder; // a copy of ScoreUnpack, with no tool beside it
    QString m_currentFolder;
};

void TestConsole::init()
{
    m_dir = makeScratchDir("console XXXXXX");
    QVERIFY(m_dir->isValid());
    m_programFolder = m_dir->filePath("program");
    m_currentFolder = m_dir->filePath("current");
    QVERIFY(QDir().mkpath(m_programFolder) && QDir().mkpath(m_currentFolder));
    // The build's own name, which on Windows ends in .exe.
    QVERIFY(QFile::copy(QStringLiteral(SCOREUNPACK_PROGRAM),
                        m_programFolder + "/" +
                            QFileInfo(QStringLiteral(SCOREUNPACK_PROGRAM)).fileName()));
}

void TestConsole::failureIsShown_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("tool"); // ScoreUnpack's zlib2.dll; empty: none; "real": ours
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expected"); // in the message; {tool}: the tool's path

    QTest::newRow("editor, unknown option")
        << "ZelmorEdit" << QStringList{"--bogus"} << QByteArray() << 2
        << QStringList{"Unknown option 'bogus'.", "Usage: "};
    QTest::newRow("editor, two files dropped on its icon")
        << "ZelmorEdit" << QStringList{"unnamed_1165.bin", "unnamed_1165 (2).bin"} << QByteArray()
        << 2 << QStringList{"Give at most one FILE", "given 2", "Usage: "};
    QTest::newRow("ScoreUnpack, no tool") << "ScoreUnpack" << QStringList() << QByteArray() << 1
                                          << QStringList{"zlib2.dll not found", "{tool}"};
    // Linux tells a file that may not run at once; Windows only when the start fails.
    QTest::newRow("ScoreUnpack, tool cannot start")
        << "ScoreUnpack" << QStringList() << QByteArray("not a program") << 1
        << QStringList{zelmor::test::kOnWindows ? "could not be started" : "cannot be run",
                       "{tool}"};
    // The tool's own words, which its minimized console showed only while it ran.
    QTest::newRow("ScoreUnpack, no scoreboard.bin")
        << "ScoreUnpack" << QStringList() << QByteArray("real") << 1
        << QStringList{"scoreboard.bin was not unpacked", "cannot open 'scoreboard.bin'", "{tool}"};
}

void TestConsole::failureIsShown()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, tool);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);
    const QString toolPath = m_programFolder + "/zlib2.dll";
    if (tool == "real") {
        QVERIFY(QFile::copy(zelmor::test::realToolPath(), toolPath));
    } else if (!tool.isEmpty()) {
        // Not executable, and no program Windows knows either.
        QVERIFY(writeFile(toolPath, tool));
        QVERIFY(QFile::setPermissions(toolPath, QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString path =
        program == QLatin1String("ZelmorEdit")
            ? QStringLiteral(ZELMOREDIT_PROGRAM)
            : m_programFolder + "/" + QFileInfo(QStringLiteral(SCOREUNPACK_PROGRAM)).fileName();

    const Seen seen = runFromDesktop(path, arguments, m_currentFolder);
    QCOMPARE(seen.exitCode, exitCode);
    QCOMPARE(seen.messages.size(), 1);
    const QString message = seen.messages.constFirst();
    // Named by the program (Qt may have warned of something first on Linux).
    QVERIFY2(message.startsWith(program + ": ") || message.contains('\n' + program + ": "),
             qPrintable(message));
    for (QString part : expected) {
        part.replace("{tool}", QDir::toNativeSeparators(
                                   QFileInfo(m_programFolder).canonicalFilePath() + "/zlib2.dll"));
        QVERIFY2(message.contains(part), qPrintable(message));
    }
    // Nothing was opened or unpacked.
    QCOMPARE(QDir(m_currentFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// ScoreUnpack shows no window: a run that works ends without a word.
void TestConsole::successShowsNothing()
{
    QVERIFY(QFile::copy(zelmor::test::realToolPath(), m_programFolder + "/zlib2.dll"));
    const QByteArray data = wesys_fixture::mixedData(50000, 4);
    QVERIFY(writeFile(m_currentFolder + "/scoreboard.bin", wesys_fixture::container(data)));

    const Seen seen = runFromDesktop(m_programFolder + "/" +
                                         QFileInfo(QStringLiteral(SCOREUNPACK_PROGRAM)).fileName(),
                                     {}, m_currentFolder);
    QCOMPARE(seen.exitCode, 0);
    QCOMPARE(seen.messages, QStringList());
    const QString output = m_currentFolder + "/scoreboard.bin.unzlib";
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(output), 30000);
    QCOMPARE(zelmor::test::readFile(output), data);
    // Windows keeps a running program's file: once it can go, the tool has ended, and the scratch
    // folder can go with it.
    const QString tool = m_programFolder + "/zlib2.dll";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::remove(tool) || !QFile::exists(tool), 10000);
}

void TestConsole::consoleShowsEveryCharacter_data()
{
#ifndef Q_OS_WIN
    QSKIP("a console with a code page of its own is Windows'; a Linux terminal takes UTF-8, the "
          "bytes that other tests check");
#endif
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<bool>("errorOutput"); // a failure on standard error, not a dry run's output

    for (const uint codePage : {437u, 850u, 852u, 866u}) {
        QTest::addRow("code page %u, output", codePage) << codePage << false;
        QTest::addRow("code page %u, error output", codePage) << codePage << true;
    }
}

// "Kraków" is a team's name (Windows-1252), the folder's name is Cyrillic, and the arrow of a dry
// run is in no OEM code page: the console shows them all.
void TestConsole::consoleShowsEveryCharacter()
{
#ifdef Q_OS_WIN
    QFETCH(uint, codePage);
    QFETCH(bool, errorOutput);
    const QString folder = m_dir->filePath(QStringLiteral("Игры ПЕС"));
    QVERIFY(QDir().mkpath(folder));
    const QString game = folder + "/unnamed_1165.bin";
    const QString table = folder + "/changes.csv";
    QVERIFY(writeFile(game, wesys_fixture::container(zelmor::test::WorkingCopyBuilder().bytes())));
    QVERIFY(writeFile(table, QStringLiteral("index,name\n3,Kraków\n").toUtf8()));
    const QString missing = folder + "/missing/unnamed_1165.bin";
    const QStringList command =
        errorOutput ? QStringList{"list", QDir::toNativeSeparators(missing)}
                    : QStringList{"apply", QDir::toNativeSeparators(game), table, "--dry-run"};

    const zelmor::test::ProgramRun ran = zelmor::test::runProgram(
        QStringLiteral(CONSOLE_SCREEN_PROGRAM),
        QStringList{QString::number(codePage), m_dir->path(),
                    QDir::toNativeSeparators(QStringLiteral(ZELMOR_TEAMS_PROGRAM))} +
            command);
    QVERIFY2(ran.exitCode == 0, ran.errors.constData());
    const QString screen = QString::fromUtf8(ran.out);
    QVERIFY2(screen.endsWith(errorOutput ? "exit 1\n" : "exit 0\n"), qPrintable(screen));
    const QStringList expected =
        errorOutput ? QStringList{QDir::toNativeSeparators(missing)}
                    : QStringList{"\"Team 3\" → \"Kraków\"", QDir::toNativeSeparators(game)};
    for (const QString &part : expected)
        QVERIFY2(screen.contains(part), qPrintable(screen));
#endif
}

// A list cut short (here by a full disk) must not end as if it were whole.
void TestConsole::listThatCannotBeWrittenFails()
{
    ZELMOR_SKIP_ON_WINDOWS("Windows has no /dev/full, a file that is always full");
#ifndef Q_OS_WIN
    const QString game = m_dir->filePath("unnamed_1165.bin");
    QVERIFY(writeFile(game, wesys_fixture::container(zelmor::test::WorkingCopyBuilder().bytes())));
    zelmor::test::RunOptions options;
    options.inChild = [] {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
    };
    const zelmor::test::ProgramRun ran = zelmor::test::runProgram(
        QStringLiteral(ZELMOR_TEAMS_PROGRAM), {"list", game, "--format", "csv"}, options);
    QCOMPARE(ran.exitCode, 1);
    QVERIFY2(ran.errors.contains("could not be written"), ran.errors.constData());
#endif
}

void TestConsole::fontEngine_data()
{
    QTest::addColumn<QByteArray>("named"); // QT_QPA_PLATFORM before; empty: unset
    QTest::addColumn<QByteArray>("chosen");

    // Wine's GDI leaves text boxes blank; Windows and Linux keep their own engine.
    QTest::newRow("none named") << QByteArray()
                                << QByteArray(runningUnderWine() ? "windows:fontengine=freetype"
                                                                 : "");
    QTest::newRow("named by the user") << QByteArray("offscreen") << QByteArray("offscreen");
    QTest::newRow("named with an engine")
        << QByteArray("windows:fontengine=gdi") << QByteArray("windows:fontengine=gdi");
}

void TestConsole::fontEngine()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, chosen);
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (named.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", named);

    zelmor::chooseFontEngine();
    const QByteArray after = qgetenv("QT_QPA_PLATFORM");
    if (wasSet)
        qputenv("QT_QPA_PLATFORM", before);
    else
        qunsetenv("QT_QPA_PLATFORM");
    QCOMPARE(after, chosen);
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
