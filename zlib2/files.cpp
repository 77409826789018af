#include "files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zlib2 {

namespace {

// The temporary file a signal handler must remove. A plain pointer to a string that lives as long
// as the OutputFile, so the handler needs no allocation.
std::atomic<const char *> g_pendingTemp{nullptr};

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

std::string errorText(int error)
{
    return std::strerror(error);
}

} // namespace

std::string quoted(const std::string &path)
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

InputFile::InputFile(std::string path) : m_path(std::move(path))
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer (and some devices wait too), so the
    // tool would hang before it could tell that the name is no file. Checking the type of what
    // was opened, rather than a stat of the name beforehand, leaves no moment for a swap.
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        throw FileError("cannot open " + quoted(m_path) + ": " + errorText(errno) +
                        "; check the name, the working folder and the file's permissions");
    struct stat info = {};
    if (::fstat(m_fd, &info) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw FileError("cannot read " + quoted(m_path) + ": " + errorText(error) +
                        "; check the disk and try again");
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(m_fd);
        throw FileError(quoted(m_path) +
                        (S_ISDIR(info.st_mode) ? " is a folder" : " is not a regular file") +
                        "; name a file");
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw FileError("cannot read " + quoted(m_path) + ": " + errorText(error) +
                        "; check the disk and try again");
    }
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
        const ssize_t got = ::read(m_fd, static_cast<char *>(data) + done, size - done);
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

OutputFile::OutputFile(std::string path) : m_path(std::move(path))
{
    installSignalCleanup();
    std::vector<char> name(m_path.begin(), m_path.end());
    for (const char c : std::string(".XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0)
        throw FileError("cannot create a file next to " + quoted(m_path) + ": " + errorText(errno) +
                        "; check that the folder exists and is writable");
    m_tempPath = name.data();
    g_pendingTemp = m_tempPath.c_str();
    // mkstemp makes the file private (0600); the result should get the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
}

OutputFile::~OutputFile()
{
    if (m_committed)
        return;
    if (m_fd >= 0)
        ::close(m_fd);
    ::unlink(m_tempPath.c_str());
    g_pendingTemp = nullptr;
}

void OutputFile::write(const void *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(m_fd, static_cast<const char *>(data) + done, size - done);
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
}

void OutputFile::throwWriteError(int error) const
{
    throw FileError("cannot write " + quoted(m_path) + ": " + errorText(error) +
                    "; free some disk space or check the folder, then try again");
}

void OutputFile::commit()
{
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throwWriteError(errno);
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        throw FileError("cannot replace " + quoted(m_path) + ": " + errorText(errno) +
                        "; remove or rename what is in the way, then try again");
    m_committed = true;
    g_pendingTemp = nullptr;
}

} // namespace zlib2
