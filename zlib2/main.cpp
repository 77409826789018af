/*
 * Turns one named file into a sibling with a suffix added, compressing it or, with -d,
 * decompressing it. Each direction streams input through a codec call into an OutputFile, whose
 * commit() comes last, so an exception on the way leaves no partial result. Failures travel as
 * exceptions to main, which prints one message and returns 1; wrong arguments return 2.
 */
#include "container.h"
#include "files.h"
#include "parallel_deflate.h"

#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] = "usage: zlib2.dll NAME [-d]  (compresses NAME into NAME.zlib; with -d "
                      "decompresses NAME into NAME.unzlib)";

void compressFile(const zlib2::PathString &name)
{
    zlib2::InputFile input(name);
    // Runs before the output exists, so a refused length creates no temporary file.
    zlib2::checkRawLength(input.size());
    zlib2::OutputFile output(zlib2::withSuffix(name, ".zlib"));
    // The header holds the stream's length, known only at the end: its place is kept now and
    // filled in last.
    const std::uint8_t placeholder[zlib2::kHeaderSize] = {};
    output.write(placeholder, sizeof placeholder);
    zlib2::SizedInput source(
        [&](std::uint8_t *data, std::size_t size) { return input.read(data, size); }, input.size());
    // hardware_concurrency() may return 0 when the count is unknown; the value is passed on as it
    // is.
    const std::uint64_t streamLength = zlib2::encodeStream(
        source, [&](const std::uint8_t *data, std::size_t size) { output.write(data, size); },
        std::thread::hardware_concurrency());
    // Both fit: the raw length is at most 1 GiB, and deflate adds only a few bytes per 16 KiB.
    const std::vector<std::uint8_t> header =
        zlib2::makeHeader(std::uint32_t(streamLength), std::uint32_t(input.size()));
    output.writeAt(0, header.data(), header.size());
    output.commit();
}

void decompressFile(const zlib2::PathString &name)
{
    zlib2::InputFile input(name);
    std::uint8_t head[zlib2::kHeaderSize];
    const std::size_t headSize = input.read(head, sizeof head);
    // headSize is below 16 for a short file, which parseHeader rejects before a temporary file is
    // made.
    const zlib2::Header header = zlib2::parseHeader(head, headSize);
    zlib2::OutputFile output(zlib2::withSuffix(name, ".unzlib"));
    // size() dates from the opening, so a file that has grown since can yield more header bytes
    // than that. The max stops the unsigned subtraction wrapping: 116 - 16 gives 100, while size
    // 10 with 16 bytes read gives 0.
    zlib2::decodeStream(
        header, std::max<std::uint64_t>(input.size(), headSize) - headSize,
        [&](std::uint8_t *data, std::size_t size) { return input.read(data, size); },
        [&](const std::uint8_t *data, std::size_t size) { output.write(data, size); });
    output.commit();
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<zlib2::PathString> arguments;
    try {
        arguments = zlib2::programArguments(argc, argv);
    } catch (const std::bad_alloc &) {
        zlib2::reportError("zlib2.dll: not enough memory to read the command line; close other "
                           "programs and try again");
        return 1;
    }
    // The flag counts only in second place: "-d NAME" gets the usage text, and a lone "-d" is
    // taken as a file name.
    const bool decompress = arguments.size() == 2 && zlib2::argumentIs(arguments[1], "-d");
    if (arguments.size() != 1 && !decompress) {
        zlib2::reportError(kUsage);
        return 2;
    }
    const zlib2::PathString &name = arguments[0];
    try {
        if (decompress)
            decompressFile(name);
        else
            compressFile(name);
        return 0;
    } catch (const zlib2::ContainerError &error) {
        // The container's text lacks the file name, so it is put in front; a FileError already
        // carries it.
        zlib2::reportError("zlib2.dll: " + zlib2::quoted(name) + " " + error.what());
    } catch (const zlib2::FileError &error) {
        zlib2::reportError(std::string("zlib2.dll: ") + error.what());
    } catch (const std::bad_alloc &) {
        // Must stand before the std::exception handler, which would also catch bad_alloc.
        zlib2::reportError("zlib2.dll: not enough memory to process " + zlib2::quoted(name) +
                           "; close other programs and try again");
    } catch (const std::exception &error) {
        zlib2::reportError("zlib2.dll: " + zlib2::quoted(name) + " failed unexpectedly (" +
                           error.what() + "); please report this");
    }
    return 1;
}
