// The editor's check of a packed result against the working copy, on an arbitrary packed file,
// held against the tool's own decompression: checkPackedResult must accept the bytes exactly
// when zlib2's decodeStream decodes it, and only together with exactly the bytes it decodes to.
//
// Input: one byte that picks how the expected bytes are made from the decoded ones (as they
// are, one byte changed, one byte more, one byte fewer), then the packed file.

#include "container.h"
#include "packed_check.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void bug(const char *what)
{
    std::fprintf(stderr, "fuzz_packed_check: %s\n", what);
    std::abort();
}

// What zlib2.dll -d makes of the file: the decoded bytes, or as many as came before the fault.
bool decode(const std::uint8_t *data, std::size_t size, QByteArray *out)
{
    const std::size_t headSize = std::min(size, zlib2::kHeaderSize);
    std::size_t offset = headSize;
    try {
        const zlib2::Header header = zlib2::parseHeader(data, headSize);
        zlib2::decodeStream(
            header, size - headSize,
            [&](std::uint8_t *buffer, std::size_t wanted) {
                const std::size_t n = std::min(wanted, size - offset);
                std::memcpy(buffer, data + offset, n);
                offset += n;
                return n;
            },
            [&](const std::uint8_t *piece, std::size_t n) {
                out->append(reinterpret_cast<const char *>(piece), qsizetype(n));
            });
        return true;
    } catch (const zlib2::ContainerError &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 4;
    const std::uint8_t *packed = data + 1;
    const std::size_t packedSize = size - 1;

    QByteArray expected;
    const bool decoded = decode(packed, packedSize, &expected);
    bool exact = true;
    if (mode == 1 && !expected.isEmpty()) {
        const qsizetype at = qsizetype(packedSize) % expected.size();
        expected[at] = char(expected.at(at) ^ 0x01);
        exact = false;
    } else if (mode == 2) {
        expected.append('\0');
        exact = false;
    } else if (mode == 3 && !expected.isEmpty()) {
        expected.chop(1);
        exact = false;
    }

    QString error;
    const bool accepted = zelmor::checkPackedResult(
        QByteArray::fromRawData(reinterpret_cast<const char *>(packed), qsizetype(packedSize)),
        expected, &error);
    if (accepted != (decoded && exact)) {
        std::fprintf(stderr, "decoded: %d, exact: %d, accepted: %d (%s)\n", int(decoded),
                     int(exact), int(accepted), qPrintable(error));
        bug("checkPackedResult and decodeStream disagree");
    }
    if (!accepted && error.isEmpty())
        bug("a rejected packed result gave no reason");
    return 0;
}
