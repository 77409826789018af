#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <random>
#include <windows.h>

#include <shellapi.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zlib2 {

namespace {

// The temporary file that must go when the process is ended from outside. A plain pointer to a
// string that lives as long as the OutputFile, so the handler needs no allocation.
std::atomic<const PathString::value_type *> g_pendingTemp{nullptr};

#ifdef _WIN32
// Windows does not delete a file that is still open, so the handler closes it first.
std::atomic<int> g_pendingFd{-1};

// Held by the handler, and while the temporary file is made, closed, renamed or removed: a stop
// between two of those steps would find the file open, or not yet or no longer registered, and
// leave it behind.
SRWLOCK g_pendingLock = SRWLOCK_INIT;

class PendingChange
{
public:
    PendingChange() { ::AcquireSRWLockExclusive(&g_pendingLock); }
    ~PendingChange() { ::ReleaseSRWLockExclusive(&g_pendingLock); }
    PendingChange(const PendingChange &) = delete;
    PendingChange &operator=(const PendingChange &) = delete;
};

// Runs on a thread of its own. It ends the process itself, with the status Windows' default
// handler gives: Wine's default handler exits with 0, and a stopped run must never look like a
// finished one. It keeps the lock: nothing may change the file any more.
BOOL WINAPI removePendingTemp(DWORD)
{
    ::AcquireSRWLockExclusive(&g_pendingLock);
    const int fd = g_pendingFd.exchange(-1);
    if (fd >= 0)
        ::_close(fd);
    if (const wchar_t *path = g_pendingTemp.load())
        ::_wunlink(path);
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

void installSignalCleanup()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ::SetConsoleCtrlHandler(removePendingTemp, TRUE);
}

// read() and write() take an unsigned int count on Windows.
constexpr std::size_t kMaxChunk = 1u << 30;

int readSome(int fd, void *data, std::size_t size)
{
    return ::_read(fd, data, unsigned(std::min(size, kMaxChunk)));
}

int writeSome(int fd, const void *data, std::size_t size)
{
    return ::_write(fd, data, unsigned(std::min(size, kMaxChunk)));
}

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(std::size_t(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

std::wstring fromUtf8(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(std::max(size, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

// The system's own text, in the user's language: wide, since the ANSI version would lose what
// lies outside the code page before the message reaches reportError.
std::string windowsErrorText(DWORD error)
{
    wchar_t text[512] = {};
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, text, DWORD(std::size(text)), nullptr);
    std::string out = toUtf8(std::wstring(text, length));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "Windows error " + std::to_string(error) : out;
}

// A new file beside `path`, made by this call alone (O_EXCL), in binary mode.
int createUnique(const std::wstring &path, std::wstring *created)
{
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = path + L'.';
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (std::size(kLetters) - 1)];
        const int fd =
            ::_wopen(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) {
            *created = name;
            return fd;
        }
    }
    return -1;
}
#else
// Holds back the stopping signals while the temporary file is made, renamed or removed, so that
// a stop between two of those steps, which would find the file not yet or no longer registered
// and leave it behind, waits until they are done. The calling thread is the only one then.
class PendingChange
{
public:
    PendingChange()
    {
        sigset_t stopping;
        sigemptyset(&stopping);
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&stopping, signal);
        pthread_sigmask(SIG_BLOCK, &stopping, &m_previous);
    }
    ~PendingChange() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    PendingChange(const PendingChange &) = delete;
    PendingChange &operator=(const PendingChange &) = delete;

private:
    sigset_t m_previous;
};

extern "C" void removePendingTemp(int signal)
{
    if (const char *path = g_pendingTemp.load())
        ::unlink(path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installSignalCleanup()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action = {};
    action.sa_handler = removePendingTemp;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // By default SIGXFSZ ends the process and would leave the temporary file behind; ignored, the
    // write fails with EFBIG and takes the ordinary error path, which removes it.
    std::signal(SIGXFSZ, SIG_IGN);
}

ssize_t readSome(int fd, void *data, std::size_t size)
{
    return ::read(fd, data, size);
}

ssize_t writeSome(int fd, const void *data, std::size_t size)
{
    return ::write(fd, data, size);
}
#endif

std::string errorText(int error)
{
    return std::strerror(error);
}

std::string quotedText(const std::string &path)
{
    std::string out = "'";
    for (const unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "'";
}

} // namespace

#ifdef _WIN32
std::vector<PathString> programArguments(int, char **)
{
    int count = 0;
    wchar_t **const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        throw std::bad_alloc();
    std::vector<PathString> arguments(wide + std::min(count, 1), wide + count);
    ::LocalFree(wide);
    return arguments;
}

bool argumentIs(const PathString &argument, const char *text)
{
    return toUtf8(argument) == text;
}

PathString withSuffix(const PathString &path, const char *suffix)
{
    return path + fromUtf8(suffix);
}

void reportError(const std::string &line)
{
    const std::wstring text = fromUtf8(line + '\n');
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        if (::WriteConsoleW(handle, text.data(), DWORD(text.size()), &written, nullptr))
            return;
    }
    // No best fit: it would show "Ωmega" as "Omega", the name of another file.
    const UINT codePage = ::GetACP();
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char *const standIn = utf8 ? nullptr : "?";
    const int size = ::WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), nullptr,
                                           0, standIn, nullptr);
    std::string bytes(std::size_t(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), bytes.data(), size,
                          standIn, nullptr);
    // A code page that cannot take the text at all still gets the message, as UTF-8.
    if (size <= 0)
        bytes = line + '\n';
    // Text mode, as before: the line ends in CR LF.
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}
#else
std::vector<PathString> programArguments(int argc, char **argv)
{
    return std::vector<PathString>(argv + std::min(argc, 1), argv + argc);
}

bool argumentIs(const PathString &argument, const char *text)
{
    return argument == text;
}

PathString withSuffix(const PathString &path, const char *suffix)
{
    return path + suffix;
}

void reportError(const std::string &line)
{
    std::fputs((line + '\n').c_str(), stderr);
    std::fflush(stderr);
}
#endif

std::string quoted(const PathString &path)
{
#ifdef _WIN32
    return quotedText(toUtf8(path));
#else
    return quotedText(path);
#endif
}

InputFile::InputFile(PathString path) : m_path(std::move(path))
{
#ifdef _WIN32
    // Binary mode: text mode would turn CR LF bytes into LF. Windows has no FIFOs to hang on.
    m_fd = ::_wopen(m_path.c_str(), _O_RDONLY | _O_BINARY);
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer (and some devices wait too), so the
    // tool would hang before it could tell that the name is no file. Checking the type of what
    // was opened, rather than a stat of the name beforehand, leaves no moment for a swap.
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
#ifdef _WIN32
    // Windows refuses to open a folder as a file with "permission denied", which would send the
    // user looking at permissions.
    struct _stat64 named = {};
    if (m_fd < 0 && errno == EACCES && ::_wstat64(m_path.c_str(), &named) == 0 &&
        (named.st_mode & _S_IFMT) == _S_IFDIR)
        throw FileError(quoted(m_path) + " is a folder; name a file");
#endif
    if (m_fd < 0)
        throw FileError("cannot open " + quoted(m_path) + ": " + errorText(errno) +
                        "; check the name, the working folder and the file's permissions");
#ifdef _WIN32
    struct _stat64 info = {};
    const bool statted = ::_fstat64(m_fd, &info) == 0;
    const bool regular = (info.st_mode & _S_IFMT) == _S_IFREG;
    const bool folder = (info.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat info = {};
    const bool statted = ::fstat(m_fd, &info) == 0;
    const bool regular = S_ISREG(info.st_mode);
    const bool folder = S_ISDIR(info.st_mode);
#endif
    if (!statted) {
        const int error = errno;
        ::close(m_fd);
        throw FileError("cannot read " + quoted(m_path) + ": " + errorText(error) +
                        "; check the disk and try again");
    }
    if (!regular) {
        ::close(m_fd);
        throw FileError(quoted(m_path) + (folder ? " is a folder" : " is not a regular file") +
                        "; name a file");
    }
#ifndef _WIN32
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw FileError("cannot read " + quoted(m_path) + ": " + errorText(error) +
                        "; check the disk and try again");
    }
#endif
    m_size = std::uint64_t(info.st_size);
}

InputFile::~InputFile()
{
    ::close(m_fd);
}

std::size_t InputFile::read(void *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const auto got = readSome(m_fd, static_cast<char *>(data) + done, size - done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("cannot read " + quoted(m_path) + ": " + errorText(errno) +
                            "; check the disk and try again");
        }
        done += std::size_t(got);
    }
    return done;
}

OutputFile::OutputFile(PathString path) : m_path(std::move(path))
{
    installSignalCleanup();
    int error = 0;
    {
        const PendingChange change;
#ifdef _WIN32
        m_fd = createUnique(m_path, &m_tempPath);
#else
        std::vector<char> name(m_path.begin(), m_path.end());
        for (const char c : std::string(".XXXXXX"))
            name.push_back(c);
        name.push_back('\0');
        m_fd = ::mkstemp(name.data());
        if (m_fd >= 0)
            m_tempPath = name.data();
#endif
        error = errno;
        if (m_fd >= 0) {
            g_pendingTemp = m_tempPath.c_str();
#ifdef _WIN32
            g_pendingFd = m_fd;
#endif
        }
    }
    if (m_fd < 0)
        throw FileError("cannot create a file next to " + quoted(m_path) + ": " + errorText(error) +
                        "; check that the folder exists and is writable");
#ifndef _WIN32
    // mkstemp makes the file private (0600); the result should get the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
#endif
}

OutputFile::~OutputFile()
{
    if (m_committed)
        return;
    const PendingChange change;
    if (m_fd >= 0)
        ::close(m_fd);
#ifdef _WIN32
    ::_wunlink(m_tempPath.c_str());
#else
    ::unlink(m_tempPath.c_str());
#endif
    forget();
}

void OutputFile::write(const void *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const auto written = writeSome(m_fd, static_cast<const char *>(data) + done, size - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwWriteError(errno);
        }
        done += std::size_t(written);
    }
}

void OutputFile::writeAt(std::uint64_t offset, const void *data, std::size_t size)
{
#ifdef _WIN32
    // No pwrite: seek there, write, and go back to the end for the next write().
    if (::_lseeki64(m_fd, static_cast<long long>(offset), SEEK_SET) < 0)
        throwWriteError(errno);
    write(data, size);
    if (::_lseeki64(m_fd, 0, SEEK_END) < 0)
        throwWriteError(errno);
#else
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(m_fd, static_cast<const char *>(data) + done, size - done,
                                         off_t(offset + done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwWriteError(errno);
        }
        done += std::size_t(written);
    }
#endif
}

void OutputFile::throwWriteError(int error) const
{
    throw FileError("cannot write " + quoted(m_path) + ": " + errorText(error) +
                    "; free some disk space or check the folder, then try again");
}

void OutputFile::commit()
{
    const PendingChange change;
    const int fd = m_fd;
    m_fd = -1;
#ifdef _WIN32
    g_pendingFd = -1;
#endif
    if (::close(fd) != 0)
        throwWriteError(errno);
#ifdef _WIN32
    // rename() does not replace an existing file on Windows.
    if (!::MoveFileExW(m_tempPath.c_str(), m_path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw FileError("cannot replace " + quoted(m_path) + ": " +
                        windowsErrorText(::GetLastError()) +
                        "; close the program that has it open, or remove what is in the way, "
                        "then try again");
#else
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        throw FileError("cannot replace " + quoted(m_path) + ": " + errorText(errno) +
                        "; remove or rename what is in the way, then try again");
#endif
    m_committed = true;
    g_pendingTemp = nullptr;
}

void OutputFile::forget()
{
    g_pendingTemp = nullptr;
#ifdef _WIN32
    g_pendingFd = -1;
#endif
}

PrefaultedBlock::PrefaultedBlock(std::size_t size) : m_size(std::max<std::size_t>(size, 1))
{
#ifdef _WIN32
    void *address = ::VirtualAlloc(nullptr, m_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!address)
        throw std::bad_alloc();
#else
    void *address = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (address == MAP_FAILED)
        throw std::bad_alloc();
#endif
    m_data = static_cast<std::uint8_t *>(address);
}

PrefaultedBlock::~PrefaultedBlock()
{
#ifdef _WIN32
    ::VirtualFree(m_data, 0, MEM_RELEASE);
#else
    ::munmap(m_data, m_size);
#endif
}

} // namespace zlib2
