#include "container.h"
#include "parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include <sys/mman.h>

namespace zlib2 {

namespace {

constexpr std::uint8_t kMagicLittle[8] = {0x00, 0x10, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr std::uint8_t kMagicBig[8] = {0x00, 0x01, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr std::size_t kIoBufferSize = 256 * 1024;

const char *const kDamaged = "; the file is damaged, restore a good copy";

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
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
        out.push_back(std::uint8_t(value >> shift));
    }
}

[[noreturn]] void fail(const std::string &what)
{
    throw ContainerError(what);
}

// Memory whose pages are all mapped in one system call. On a small file, faulting in zlib's
// state (about 270 KB for deflate) page by page costs as much as the compression itself.
class MappedBlock
{
public:
    explicit MappedBlock(std::size_t size) : m_size(std::max<std::size_t>(size, 1))
    {
        void *address = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (address == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<std::uint8_t *>(address);
    }
    ~MappedBlock() { ::munmap(m_data, m_size); }
    MappedBlock(const MappedBlock &) = delete;
    MappedBlock &operator=(const MappedBlock &) = delete;

    std::uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::size_t m_size;
    std::uint8_t *m_data = nullptr;
};

// Hands zlib its working memory from one MappedBlock; anything beyond the block comes from
// malloc, so a wrong size estimate costs speed, never correctness.
class ZlibArena
{
public:
    explicit ZlibArena(std::size_t size) : m_block(size) {}
    ZlibArena(const ZlibArena &) = delete;
    ZlibArena &operator=(const ZlibArena &) = delete;

    void attach(z_stream &stream)
    {
        stream.zalloc = &ZlibArena::allocate;
        stream.zfree = &ZlibArena::release;
        stream.opaque = this;
    }

private:
    static voidpf allocate(voidpf opaque, uInt items, uInt size)
    {
        auto *arena = static_cast<ZlibArena *>(opaque);
        const std::size_t bytes = (std::size_t(items) * size + 63) & ~std::size_t(63);
        if (bytes > arena->m_block.size() - arena->m_used)
            return std::calloc(items, size);
        void *address = arena->m_block.data() + arena->m_used;
        arena->m_used += bytes;
        return address;
    }

    static void release(voidpf opaque, voidpf address)
    {
        const auto *arena = static_cast<ZlibArena *>(opaque);
        const auto *byte = static_cast<const std::uint8_t *>(address);
        if (byte < arena->m_block.data() || byte >= arena->m_block.data() + arena->m_block.size())
            std::free(address);
    }

    MappedBlock m_block;
    std::size_t m_used = 0;
};

class Inflater
{
public:
    Inflater()
    {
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

// One zlib stream over the whole input on the calling thread: the simple path.
std::uint64_t plainDeflate(SizedInput &input, const Sink &write)
{
    // zlib documents (1 << (windowBits + 2)) + (1 << (memLevel + 9)) = 256 KiB, plus its state.
    // Mapped in one go this measured about 1 ms less system time on a 60 KB file than page by
    // page (out of some 6 ms in all); the parallel path leaves it out, its inputs are larger.
    ZlibArena arena(272 * 1024);
    z_stream zs{};
    arena.attach(zs);
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, 15, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    const std::unique_ptr<z_stream, int (*)(z_stream *)> end(&zs, deflateEnd);
    // Sized for the input where it is small, and left uninitialised, so that a small file touches
    // only the memory it uses.
    const auto inSize = std::size_t(std::clamp<std::uint64_t>(input.length(), 1, kIoBufferSize));
    const auto outSize = std::min<std::size_t>(deflateBound(&zs, uLong(inSize)), kIoBufferSize);
    const std::unique_ptr<std::uint8_t[]> buffers(new std::uint8_t[inSize + outSize]);
    std::uint8_t *const in = buffers.get();
    std::uint8_t *const out = buffers.get() + inSize;
    std::uint64_t unread = input.length();
    std::uint64_t streamLength = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const auto size = std::size_t(std::min<std::uint64_t>(unread, inSize));
        input.read(in, size);
        unread -= size;
        if (unread == 0)
            input.expectEnd();
        zs.next_in = in;
        zs.avail_in = uInt(size);
        // Until zlib has taken all of this piece: it stops early only when `out` is full.
        do {
            zs.next_out = out;
            zs.avail_out = uInt(outSize);
            result = deflate(&zs, unread == 0 ? Z_FINISH : Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                throw std::runtime_error("zlib stopped compressing (code " +
                                         std::to_string(result) + ")");
            const std::size_t got = outSize - zs.avail_out;
            if (got > 0)
                write(out, got);
            streamLength += got;
        } while (zs.avail_out == 0);
    }
    return streamLength;
}

} // namespace

Header parseHeader(const std::uint8_t *bytes, std::size_t size)
{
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

void checkRawLength(std::uint64_t size)
{
    if (size > kMaxRawLength)
        fail("is " + std::to_string(size) +
             " bytes long; this tool compresses files of up to 1 GiB, split the data");
}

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
    const std::size_t outSize =
        std::min<std::size_t>(std::size_t(header.rawLength) + 1, kIoBufferSize);
    const MappedBlock buffers(inSize + outSize);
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
        if (result == Z_DATA_ERROR || result == Z_STREAM_ERROR)
            fail(std::string("holds a corrupt zlib stream (") + (zs.msg ? zs.msg : "bad data") +
                 ")" + kDamaged);
        const std::size_t got = outSize - zs.avail_out;
        produced += got;
        if (produced > header.rawLength)
            fail("decompresses to more than the " + std::to_string(header.rawLength) +
                 " bytes its header declares" + kDamaged);
        if (got > 0)
            write(out, got);
    }
    const std::uint64_t left = unread + zs.avail_in;
    if (left > 0)
        fail("holds a zlib stream that ends " + std::to_string(left) +
             " bytes before its declared length of " + declared + " bytes" + kDamaged);
    if (produced != header.rawLength)
        fail("decompresses to " + std::to_string(produced) + " bytes but its header declares " +
             std::to_string(header.rawLength) + kDamaged);
}

void SizedInput::read(std::uint8_t *data, std::size_t size)
{
    const std::size_t got = m_read(data, size);
    m_consumed += got;
    if (got < size)
        fail("became shorter while it was being read (it had " + std::to_string(m_length) +
             " bytes when opened); try again when no program is writing to it");
}

void SizedInput::expectEnd()
{
    if (m_consumed != m_length)
        throw std::logic_error("input checked for its end after " + std::to_string(m_consumed) +
                               " of " + std::to_string(m_length) + " bytes");
    std::uint8_t extra = 0;
    if (m_read(&extra, 1) > 0)
        fail("became longer while it was being read (it had " + std::to_string(m_length) +
             " bytes when opened); try again when no program is writing to it");
}

std::uint64_t encodeStream(SizedInput &input, const Sink &write, unsigned threads)
{
    checkRawLength(input.length());
    if (threads < 2 || input.length() <= kBlockSize)
        return plainDeflate(input, write);
    return parallelDeflate(input, write, threads);
}

} // namespace zlib2
