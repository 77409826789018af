// The tool's decompression of an arbitrary file, in process: the same parseHeader and
// decodeStream calls as `zlib2.dll NAME -d`, with the file in memory and the output discarded.
// ContainerError is the expected answer to a bad file; anything else that escapes is a bug.

#include "container.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void bug(const char *what)
{
    std::fprintf(stderr, "fuzz_container: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Only the head is handed over, as the tool reads it.
    const std::size_t headSize = std::min(size, zlib2::kHeaderSize);
    std::uint64_t written = 0;
    std::uint64_t declared = 0;
    bool decoded = false;
    try {
        const zlib2::Header header = zlib2::parseHeader(data, headSize);
        declared = header.rawLength;
        if (header.rawLength > zlib2::kMaxRawLength)
            bug("parseHeader accepted a decompressed length above kMaxRawLength");
        std::size_t offset = headSize;
        zlib2::decodeStream(
            header, size - headSize,
            [&](std::uint8_t *out, std::size_t wanted) {
                const std::size_t n = std::min(wanted, size - offset);
                std::memcpy(out, data + offset, n);
                offset += n;
                return n;
            },
            [&](const std::uint8_t *, std::size_t piece) {
                written += piece;
                if (written > declared + 1)
                    bug("decodeStream wrote more than rawLength + 1 bytes");
            });
        decoded = true;
    } catch (const zlib2::ContainerError &) {
        // A bad container, reported to the user: the expected outcome.
    }
    // Any other exception leaves this function and libFuzzer reports it.
    if (decoded && written != declared)
        bug("decodeStream succeeded with a length other than the declared one");
    return 0;
}
