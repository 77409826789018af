#include "container.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <sys/mman.h>

namespace zlib2 {

namespace {

constexpr std::uint8_t kMagicLittle[8] = {0x00, 0x10, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr std::uint8_t kMagicBig[8] = {0x00, 0x01, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr std::size_t kIoBufferSize = 256 * 1024;

// Each chunk is compressed on its own (pigz style), so the chunks can go to separate cores and
// the result is still one ordinary zlib stream. A file of one chunk stays on one thread: below
// that size a second thread and its zlib state cost more than they save.
constexpr std::size_t kChunkSize = 256 * 1024;
constexpr std::size_t kWindowSize = 32 * 1024;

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

// Raw deflate at level 9; the zlib wrapper is written once around all chunks.
class Deflater
{
public:
    Deflater()
    {
        m_arena.attach(m_stream);
        if (deflateInit2(&m_stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // `dictionary` is the data just before the chunk, so matches may reach back across the
    // chunk border exactly as in a stream compressed in one go. A non-final chunk ends with a
    // sync flush: byte-aligned and not marked final, so the next chunk's bytes can follow it.
    std::vector<std::uint8_t> compress(const std::uint8_t *dictionary, std::size_t dictionarySize,
                                       const std::uint8_t *data, std::size_t size, bool final)
    {
        deflateReset(&m_stream);
        if (dictionarySize > 0)
            deflateSetDictionary(&m_stream, dictionary, uInt(dictionarySize));
        // A scratch buffer sized for the worst case is reused; the piece gets only what was used,
        // so memory stays near the compressed size.
        std::vector<std::uint8_t> &out = m_scratch;
        out.resize(std::max<std::size_t>(out.size(), deflateBound(&m_stream, uLong(size)) + 16));
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = uInt(size);
        std::size_t used = 0;
        const int flush = final ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            m_stream.next_out = out.data() + used;
            m_stream.avail_out = uInt(out.size() - used);
            const int result = deflate(&m_stream, flush);
            used = out.size() - m_stream.avail_out;
            if (result == Z_STREAM_END || (result == Z_OK && m_stream.avail_out > 0))
                break;
            // Only a full output buffer is a reason to go on; anything else is zlib's fault.
            if (m_stream.avail_out > 0 || (result != Z_OK && result != Z_BUF_ERROR))
                throw std::runtime_error("zlib stopped compressing (code " +
                                         std::to_string(result) + ")");
            out.resize(out.size() * 2);
        }
        return std::vector<std::uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(used));
    }

private:
    // zlib documents (1 << (windowBits + 2)) + (1 << (memLevel + 9)) = 256 KiB, plus its state.
    ZlibArena m_arena{272 * 1024};
    z_stream m_stream{};
    std::vector<std::uint8_t> m_scratch;
};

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

std::vector<std::vector<std::uint8_t>> encode(const std::uint8_t *raw, std::size_t size)
{
    checkRawLength(size);

    const std::size_t chunks = std::max<std::size_t>(1, (size + kChunkSize - 1) / kChunkSize);
    std::vector<std::vector<std::uint8_t>> pieces(chunks + 3);
    std::vector<uLong> checksums(chunks);
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;

    const auto work = [&] {
        try {
            Deflater deflater;
            for (std::size_t i = next++; i < chunks; i = next++) {
                const std::size_t begin = i * kChunkSize;
                const std::size_t length = std::min(kChunkSize, size - begin);
                const std::size_t dictionary = std::min(begin, kWindowSize);
                pieces[i + 2] = deflater.compress(raw + begin - dictionary, dictionary, raw + begin,
                                                  length, i + 1 == chunks);
                checksums[i] = adler32(adler32(0, nullptr, 0), raw + begin, uInt(length));
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = chunks;
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < std::min(cores, chunks); ++i) {
        // Without more threads the calling thread simply does more of the chunks.
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);

    uLong checksum = adler32(0, nullptr, 0);
    std::uint64_t streamLength = 2 + 4;
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t length = std::min(kChunkSize, size - i * kChunkSize);
        checksum = adler32_combine(checksum, checksums[i], z_off_t(length));
        streamLength += pieces[i + 2].size();
    }
    // 78 DA: deflate with a 32 KiB window, marked as compressed at the highest level.
    pieces[1] = {0x78, 0xDA};
    appendU32(pieces.back(), std::uint32_t(checksum), ByteOrder::Big);
    pieces[0] = makeHeader(std::uint32_t(streamLength), std::uint32_t(size));
    return pieces;
}

} // namespace zlib2
