// console_screen CODEPAGE FOLDER PROGRAM [ARGUMENT...]
//
// Windows only. Runs PROGRAM in FOLDER attached to a console of its own whose output code page is
// CODEPAGE, as a user's console window would run it, waits for its end and prints, as UTF-8 to
// its own standard output, what the console's screen then shows (each line without its trailing
// blanks), then "exit N" with PROGRAM's exit code. Exit code 0 when it could do all that; 2 when
// it could not (why goes to standard error). Under Wine a console needs a display.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

HANDLE g_report = INVALID_HANDLE_VALUE;
HANDLE g_problems = INVALID_HANDLE_VALUE;

void write(HANDLE to, const std::wstring &text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(to, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

int fail(const std::wstring &what)
{
    write(g_problems,
          L"console_screen: " + what + L" (error " + std::to_wstring(::GetLastError()) + L")\n");
    return 2;
}

// One argument as the C runtime splits a command line: quoted, with the backslashes before a quote
// doubled.
std::wstring quoted(const std::wstring &argument)
{
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(2 * backslashes, L'\\');
    return result + L"\"";
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    g_report = ::GetStdHandle(STD_OUTPUT_HANDLE);
    g_problems = ::GetStdHandle(STD_ERROR_HANDLE);
    if (argc < 4)
        return fail(L"usage: console_screen CODEPAGE FOLDER PROGRAM [ARGUMENT...]");
    const UINT codePage = UINT(std::wcstoul(argv[1], nullptr, 10));

    // A console of our own, which the program shares: the caller's handles are pipes.
    ::FreeConsole();
    if (!::AllocConsole())
        return fail(L"cannot make a console");
    if (!::SetConsoleOutputCP(codePage) || ::GetConsoleOutputCP() != codePage)
        return fail(L"the console does not take code page " + std::wstring(argv[1]));
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    const HANDLE keyboard =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE || keyboard == INVALID_HANDLE_VALUE)
        return fail(L"cannot open the console");
    // Wide enough that no line of the program's wraps, so that a path reads back whole.
    if (!::SetConsoleScreenBufferSize(screen, COORD{400, 200}))
        return fail(L"cannot widen the console");

    std::wstring commandLine = quoted(argv[3]);
    for (int i = 4; i < argc; ++i)
        commandLine += L" " + quoted(argv[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // The console's own handles, as a command prompt hands them on.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keyboard;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(argv[3], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, argv[2],
                          &startup, &process))
        return fail(L"cannot start " + std::wstring(argv[3]));
    if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 255);
        return fail(L"the program did not end within 60 s");
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);

    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!::GetConsoleScreenBufferInfo(screen, &info))
        return fail(L"cannot read the console's size");
    std::wstring shown;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring line(size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        if (!::ReadConsoleOutputCharacterW(screen, line.data(), DWORD(line.size()), COORD{0, y},
                                           &read))
            return fail(L"cannot read the console's screen");
        line.resize(read);
        line.erase(line.find_last_not_of(L' ') + 1);
        shown += line + L"\n";
    }
    write(g_report, shown + L"exit " + std::to_wstring(exitCode) + L"\n");
    return 0;
}
