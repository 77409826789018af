#include "console.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelmor {

namespace {

#ifdef Q_OS_WIN

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    // NUL is a character device too, but has no console mode.
    return ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

bool writeWide(HANDLE console, const QString &text)
{
    // Older consoles refuse one write of more than about 64 KB; a surrogate pair stays whole.
    constexpr qsizetype kChunk = 8192;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype size = qMin(kChunk, text.size() - at);
        if (at + size < text.size() && text.at(at + size - 1).isHighSurrogate())
            --size;
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.utf16() + at, DWORD(size), &written, nullptr) ||
            written == 0)
            return false;
        at += qsizetype(written);
    }
    return true;
}

bool writeBytes(HANDLE handle, const QByteArray &bytes)
{
    constexpr qsizetype kChunk = 1 << 20;
    qsizetype at = 0;
    while (at < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.constData() + at, DWORD(qMin(kChunk, bytes.size() - at)),
                         &written, nullptr) ||
            written == 0)
            return false;
        at += qsizetype(written);
    }
    return true;
}

// Qt's QCommandLineParser decides by the same rule where --help goes: a program that has a
// console, or whose caller handed it standard handles (a redirection, QProcess), has someone
// reading them; anything else was started from the desktop, where only a window is seen.
bool hasStandardHandlesSomeoneReads()
{
    if (::GetConsoleWindow())
        return true;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
}

#endif

} // namespace

bool writeText(Stream stream, const QByteArray &utf8)
{
    std::FILE *const file = stream == Stream::Output ? stdout : stderr;
    // Whatever went through the C runtime before (Qt's own messages) comes out first.
    std::fflush(file);
#ifdef Q_OS_WIN
    const HANDLE handle =
        ::GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    if (isConsole(handle))
        return writeWide(handle, QString::fromUtf8(utf8));
    // Past the C runtime: its text mode would turn a CSV's CR LF into CR CR LF.
    return writeBytes(handle, utf8);
#else
    const size_t size = size_t(utf8.size());
    return std::fwrite(utf8.constData(), 1, size, file) == size && std::fflush(file) == 0;
#endif
}

bool writeLine(Stream stream, const QString &line)
{
    return writeText(stream, line.toUtf8() + '\n');
}

void reportFailure(const QString &program, const QString &message)
{
#ifdef Q_OS_WIN
    if (!hasStandardHandlesSomeoneReads()) {
        ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(message.utf16()),
                      reinterpret_cast<const wchar_t *>(program.utf16()),
                      MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
        return;
    }
#endif
    writeLine(Stream::Error, program + QStringLiteral(": ") + message);
}

} // namespace zelmor
