/*
 * Parses and builds the 16-byte header of a WESYS container and inflates the zlib stream behind
 * it. A caller gets a Header from parseHeader and hands it to decodeStream, which pulls compressed
 * bytes from a Source and pushes decompressed ones to a Sink in pieces of at most 256 KiB. Both
 * byte orders are read, but headers are written little-endian only. Faults in the data end in a
 * ContainerError thrown by fail.
 */
#include "container.h"
#include "zlib_arena.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace zlib2 {

namespace {

constexpr std::uint8_t kMagicLittle[8] = {0x00, 0x10, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr std::uint8_t kMagicBig[8] = {0x00, 0x01, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr std::size_t kIoBufferSize = 256 * 1024;

const char *const kDamaged = "; the file is damaged, restore a good copy";

// The bytes 01 02 00 00 give 513 in little-endian order and 16908288 in big-endian. Each byte is
// widened before its shift, because a top byte of 0x80 or more would not fit a signed int.
std::uint32_t readU32(const std::uint8_t *p, ByteOrder order)
{
    if (order == ByteOrder::Little)
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
           std::uint32_t(p[0]) << 24;
}

void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value, ByteOrder order)
{
    for (int i = 0; i < 4; ++i) {
        // The shifts run 0, 8, 16, 24 for little-endian and 24, 16, 8, 0 for big-endian; the cast
        // then keeps the low eight bits.
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
        out.push_back(std::uint8_t(value >> shift));
    }
}

[[noreturn]] void fail(const std::string &what)
{
    throw ContainerError(what);
}

// Pairs inflateInit with inflateEnd, so zlib's state is released even when read, write or fail
// throws out of the decode loop. It can't be copied because that state points back to its own
// z_stream.
class Inflater
{
public:
    Inflater()
    {
        // Must come before inflateInit, which already allocates through the stream's hooks.
        m_arena.attach(m_stream);
        if (inflateInit(&m_stream) != Z_OK)
            throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    z_stream &stream() { return m_stream; }

private:
    // The window (32 KiB) plus zlib's state of about 7 KB.
    ZlibArena m_arena{48 * 1024};
    z_stream m_stream{};
};

} // namespace

Header parseHeader(const std::uint8_t *bytes, std::size_t size)
{
    // Checked first, since the reads below reach up to byte 15.
    if (size < kHeaderSize)
        fail("is " + std::to_string(size) +
             " bytes long, too short for a WESYS container (16-byte header); pick a compressed "
             "game file");
    Header header;
    if (std::memcmp(bytes, kMagicLittle, 8) == 0)
        header.order = ByteOrder::Little;
    else if (std::memcmp(bytes, kMagicBig, 8) == 0)
        header.order = ByteOrder::Big;
    else
        fail("is not a WESYS container (it does not start with 00 10 01 \"WESYS\" or 00 01 01 "
             "\"WESYS\"); pick a compressed game file");
    // The stream length is taken as declared here; decodeStream compares it with the bytes that
    // really follow.
    header.streamLength = readU32(bytes + 8, header.order);
    header.rawLength = readU32(bytes + 12, header.order);
    if (header.rawLength > kMaxRawLength)
        fail("declares " + std::to_string(header.rawLength) +
             " decompressed bytes, more than the 1 GiB this tool accepts" + kDamaged);
    return header;
}

std::vector<std::uint8_t> makeHeader(std::uint32_t streamLength, std::uint32_t rawLength)
{
    std::vector<std::uint8_t> out(std::begin(kMagicLittle), std::end(kMagicLittle));
    appendU32(out, streamLength, ByteOrder::Little);
    appendU32(out, rawLength, ByteOrder::Little);
    return out;
}

// available counts the bytes after the header and must equal streamLength exactly. write may
// already have received data when a later fault throws, so output counts only once this returns
// normally.
void decodeStream(const Header &header, std::uint64_t available, const Source &read,
                  const Sink &write)
{
    const std::string declared = std::to_string(header.streamLength);
    if (available < header.streamLength)
        fail("is cut short: its header declares a " + declared + "-byte zlib stream but only " +
             std::to_string(available) + " bytes follow; the file is incomplete, copy it again");
    if (available > header.streamLength)
        fail("has " + std::to_string(available - header.streamLength) +
             " bytes more than the declared " + declared + "-byte zlib stream" + kDamaged);

    // Buffers follow the declared sizes only up to a small cap, so a header that lies costs
    // nothing up front.
    const std::size_t inSize = std::clamp<std::size_t>(header.streamLength, 1, kIoBufferSize);
    // The extra byte gives an overlong stream room to show itself, and keeps the buffer non-empty
    // when rawLength is 0.
    const std::size_t outSize =
        std::min<std::size_t>(std::size_t(header.rawLength) + 1, kIoBufferSize);
    const PrefaultedBlock buffers(inSize + outSize);
    std::uint8_t *const in = buffers.data();
    std::uint8_t *const out = buffers.data() + inSize;

    Inflater inflater;
    z_stream &zs = inflater.stream();
    std::uint64_t unread = header.streamLength;
    std::uint64_t produced = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (unread == 0)
                fail("holds a zlib stream that does not end within its declared " + declared +
                     " bytes" + kDamaged);
            // A short read is fine, as only the bytes received are subtracted. With full reads, a
            // 600000-byte stream arrives as 262144, 262144 and 75712 bytes.
            const std::size_t got = read(in, std::size_t(std::min<std::uint64_t>(unread, inSize)));
            if (got == 0)
                fail("became shorter while it was being read; try again");
            unread -= got;
            zs.next_in = in;
            zs.avail_in = uInt(got);
        }
        zs.next_out = out;
        zs.avail_out = uInt(outSize);
        result = inflate(&zs, Z_NO_FLUSH);
        if (result == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (result == Z_NEED_DICT)
            fail(std::string("holds a zlib stream that needs a preset dictionary") + kDamaged);
        // Z_BUF_ERROR is not treated as a fault: it means no progress was possible, and the next
        // pass supplies fresh input or output space.
        if (result == Z_DATA_ERROR || result == Z_STREAM_ERROR)
            fail(std::string("holds a corrupt zlib stream (") + (zs.msg ? zs.msg : "bad data") +
                 ")" + kDamaged);
        const std::size_t got = outSize - zs.avail_out;
        produced += got;
        // Tested before write, so the sink never gets more than rawLength bytes in total.
        if (produced > header.rawLength)
            fail("decompresses to more than the " + std::to_string(header.rawLength) +
                 " bytes its header declares" + kDamaged);
        if (got > 0)
            write(out, got);
    }
    // Counts both the bytes never read and those read but not consumed by inflate.
    const std::uint64_t left = unread + zs.avail_in;
    if (left > 0)
        fail("holds a zlib stream that ends " + std::to_string(left) +
             " bytes before its declared length of " + declared + " bytes" + kDamaged);
    if (produced != header.rawLength)
        fail("decompresses to " + std::to_string(produced) + " bytes but its header declares " +
             std::to_string(header.rawLength) + kDamaged);
}

} // namespace zlib2
