#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zlib2 {

// A file's name as the system's file calls take it: UTF-16 on Windows, so that every name the
// system allows reaches them unchanged, whatever the ANSI code page; bytes elsewhere.
#ifdef _WIN32
using PathString = std::wstring;
#else
using PathString = std::string;
#endif

// The program's arguments after its own name, as the user gave them. On Windows they are read
// from the wide command line: `argv` holds them in the ANSI code page, where a character outside
// it has already become '?'.
std::vector<PathString> programArguments(int argc, char **argv);

// True when `argument` is exactly the ASCII `text`.
bool argumentIs(const PathString &argument, const char *text);

// `path` followed by the ASCII `suffix`.
PathString withSuffix(const PathString &path, const char *suffix);

// Writes `line` and a line end to standard error so that the user can read every character of
// it. `line` is UTF-8 where it came from this program (on Windows always). On Windows a console
// gets wide characters; a pipe or a file, which the calling programs decode in the ANSI code
// page, gets that code page, with '?' (which no Windows file name holds) for what it lacks.
void reportError(const std::string &line);

// A fault around a file (missing, unreadable, unwritable). what() is a whole sentence naming the
// file and saying what the user can do.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The path in quotes for a message, with control characters escaped so that the message stays on
// one line; UTF-8 on Windows (a lone surrogate becomes U+FFFD), the name's own bytes elsewhere.
std::string quoted(const PathString &path);

// A regular file opened for reading.
class InputFile
{
public:
    // Throws FileError when the file is missing, unreadable or not a regular file.
    explicit InputFile(PathString path);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // The size when the file was opened.
    std::uint64_t size() const { return m_size; }

    // Reads up to `size` bytes; fewer only at the end of the file. Throws FileError on a read
    // error.
    std::size_t read(void *data, std::size_t size);

private:
    PathString m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// Writes a file so that it appears complete or not at all: the data goes to a temporary file in
// the target's folder, which replaces the target only in commit(). Until then the target is
// untouched; the temporary file is removed when the object dies uncommitted or the process is
// ended by SIGINT, SIGTERM or SIGHUP (on Windows: Ctrl+C, Ctrl+Break, a closed console, after
// which the process ends with STATUS_CONTROL_C_EXIT). A write past the process's file-size limit
// fails with an error instead of ending the process (SIGXFSZ is ignored). One instance at a time
// per process.
class OutputFile
{
public:
    // Throws FileError when no file can be created in the target's folder.
    explicit OutputFile(PathString path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Appends the data. Throws FileError when it cannot be written (e.g. the disk is full or the
    // process's file-size limit is reached).
    void write(const void *data, std::size_t size);

    // Overwrites bytes already written, starting at `offset`, and leaves the end of the file where
    // it is: for a header whose fields are known only once the rest is written. Throws FileError
    // like write().
    void writeAt(std::uint64_t offset, const void *data, std::size_t size);

    // Closes the temporary file and renames it over the target. Throws FileError on failure,
    // leaving the target as it was.
    void commit();

private:
    [[noreturn]] void throwWriteError(int error) const;
    // Takes the temporary file off the list of what a signal must remove.
    void forget();

    PathString m_path;
    PathString m_tempPath;
    int m_fd = -1;
    bool m_committed = false;
};

// Zero-filled memory whose pages are all present from the start (one system call rather than a
// fault per page, where the system offers that). Throws std::bad_alloc when there is none.
class PrefaultedBlock
{
public:
    explicit PrefaultedBlock(std::size_t size);
    ~PrefaultedBlock();
    PrefaultedBlock(const PrefaultedBlock &) = delete;
    PrefaultedBlock &operator=(const PrefaultedBlock &) = delete;

    std::uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::size_t m_size;
    std::uint8_t *m_data = nullptr;
};

} // namespace zlib2
