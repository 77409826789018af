// How the blocks make one zlib stream
//
// The input is cut into blocks of kBlockSize bytes and each block is compressed on its own, as
// raw deflate data, by whichever worker thread is free. Written one after another, the blocks'
// outputs still form one ordinary zlib stream:
//  - each block's compressor is first given the 32 KiB of input just before the block as its
//    dictionary (deflateSetDictionary), so matches reach back across the border as they would in
//    a stream compressed in one go;
//  - every block but the last ends with Z_SYNC_FLUSH: its deflate blocks are closed, none is
//    marked final, and the output ends on a byte boundary, so the next block's bytes can follow
//    it directly;
//  - the last block ends with Z_FINISH, which marks its last deflate block final;
//  - the stream opens with the 2-byte zlib header and closes with the adler32 of the whole
//    input: each worker takes its block's adler32, and the writer joins them in order with
//    adler32_combine, which needs each block's length.
//
// The calling thread reads and writes. It fills a ring of a few slots per worker, each holding a
// block and its dictionary; workers compress the slots in the order they were filled; the
// calling thread writes the oldest block once it is done and refills its slot with the next
// block. Memory is therefore the ring, whatever the input's length.

#include "parallel_deflate.h"
#include "zlib_arena.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zlib2 {

namespace {

constexpr std::size_t kWindowSize = 32 * 1024;
// Enough for a worker to find its next block ready while the writer waits for the oldest; more
// slots would only cost memory, since the workers hardly ever wait.
constexpr std::size_t kSlotsPerWorker = 3;

struct Slot
{
    // The dictionary (the kWindowSize bytes before the block, fewer at the start of the input)
    // followed by the block, contiguous: the next block's dictionary is this slot's last bytes.
    std::vector<std::uint8_t> input = std::vector<std::uint8_t>(kWindowSize + kBlockSize);
    std::size_t dictionarySize = 0;
    std::size_t size = 0;
    bool last = false;

    // Filled by a worker.
    std::vector<std::uint8_t> output;
    std::size_t outputSize = 0;
    uLong checksum = 0;
    bool done = false;

    const std::uint8_t *data() const { return input.data() + dictionarySize; }
};

// Raw deflate: the zlib header and checksum are written once around all blocks.
class Deflater
{
public:
    Deflater()
    {
        if (deflateInit2(&m_stream, kLevel, Z_DEFLATED, -15, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    void compress(Slot &slot)
    {
        deflateReset(&m_stream);
        if (slot.dictionarySize > 0)
            deflateSetDictionary(&m_stream, slot.input.data(), uInt(slot.dictionarySize));
        // The bound covers the block; a sync flush adds an empty stored block (5 bytes) and a
        // few bits. The loop below still grows the buffer should that ever be short.
        const std::size_t bound = deflateBound(&m_stream, uLong(slot.size)) + 16;
        if (slot.output.size() < bound)
            slot.output.resize(bound);
        m_stream.next_in = const_cast<Bytef *>(slot.data());
        m_stream.avail_in = uInt(slot.size);
        const int flush = slot.last ? Z_FINISH : Z_SYNC_FLUSH;
        std::size_t used = 0;
        for (;;) {
            m_stream.next_out = slot.output.data() + used;
            m_stream.avail_out = uInt(slot.output.size() - used);
            const int result = deflate(&m_stream, flush);
            used = slot.output.size() - m_stream.avail_out;
            if (result == Z_STREAM_END || (result == Z_OK && m_stream.avail_out > 0))
                break;
            // Only a full output buffer is a reason to go on; anything else is zlib's fault.
            if (m_stream.avail_out > 0 || (result != Z_OK && result != Z_BUF_ERROR))
                throw std::runtime_error("zlib stopped compressing (code " +
                                         std::to_string(result) + ")");
            slot.output.resize(slot.output.size() * 2);
        }
        slot.outputSize = used;
        slot.checksum = adler32(adler32(0, nullptr, 0), slot.data(), uInt(slot.size));
    }

private:
    z_stream m_stream{};
};

// The ring of slots and the worker threads that compress them. Block n lives in slot
// n % slotCount(); the owner fills a slot only after it has written the block that was there.
class Ring
{
public:
    Ring(unsigned workers, std::size_t slots) : m_slots(slots)
    {
        try {
            for (unsigned i = 0; i < workers; ++i)
                m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // Fewer workers only make it slower; none at all is a failure.
            if (m_threads.empty())
                throw;
        }
    }

    ~Ring()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_workAvailable.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    Ring(const Ring &) = delete;
    Ring &operator=(const Ring &) = delete;

    std::size_t slotCount() const { return m_slots.size(); }
    Slot &slot(std::uint64_t block) { return m_slots[block % m_slots.size()]; }

    // Hands the next block, whose slot the owner has just filled, to the workers.
    void submit()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            slot(m_submitted).done = false;
            ++m_submitted;
        }
        m_workAvailable.notify_one();
    }

    // Waits until `block` is compressed. Rethrows a worker's failure.
    const Slot &await(std::uint64_t block)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_blockDone.wait(lock, [&] { return m_failure || slot(block).done; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        return slot(block);
    }

private:
    void work()
    {
        try {
            Deflater deflater;
            for (;;) {
                std::uint64_t block = 0;
                {
                    std::unique_lock<std::mutex> lock(m_lock);
                    m_workAvailable.wait(lock, [&] { return m_stopping || m_taken < m_submitted; });
                    if (m_stopping)
                        return;
                    block = m_taken++;
                }
                deflater.compress(slot(block));
                {
                    const std::lock_guard<std::mutex> lock(m_lock);
                    slot(block).done = true;
                }
                m_blockDone.notify_one();
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(m_lock);
                if (!m_failure)
                    m_failure = std::current_exception();
            }
            m_blockDone.notify_one();
        }
    }

    std::vector<Slot> m_slots;
    std::mutex m_lock;
    std::condition_variable m_workAvailable;
    std::condition_variable m_blockDone;
    std::uint64_t m_submitted = 0;
    std::uint64_t m_taken = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};

void appendBigEndian(std::uint8_t *out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(value >> (24 - 8 * i));
}

// The plain path's buffers: large enough that zlib is rarely called with little work.
constexpr std::size_t kIoBufferSize = 256 * 1024;

// One zlib stream over the whole input on the calling thread: the simple path.
std::uint64_t plainDeflate(SizedInput &input, const Sink &write)
{
    // zlib documents (1 << (windowBits + 2)) + (1 << (memLevel + 9)) = 256 KiB, plus its state.
    // The parallel path does without the arena: its inputs are large enough that the page faults
    // do not count.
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

std::uint64_t parallelDeflate(SizedInput &input, const Sink &write, unsigned threads)
{
    const std::uint64_t blocks =
        std::max<std::uint64_t>(1, (input.length() + kBlockSize - 1) / kBlockSize);
    const auto workers = unsigned(std::clamp<std::uint64_t>(threads, 1, blocks));
    Ring ring(workers, workers * kSlotsPerWorker);

    std::uint64_t filled = 0;
    const auto fillNext = [&] {
        Slot &slot = ring.slot(filled);
        slot.dictionarySize = 0;
        if (filled > 0) {
            const Slot &previous = ring.slot(filled - 1);
            const std::size_t end = previous.dictionarySize + previous.size;
            slot.dictionarySize = std::min(kWindowSize, end);
            std::memmove(slot.input.data(), previous.input.data() + end - slot.dictionarySize,
                         slot.dictionarySize);
        }
        slot.size =
            std::size_t(std::min<std::uint64_t>(kBlockSize, input.length() - filled * kBlockSize));
        slot.last = filled + 1 == blocks;
        input.read(slot.input.data() + slot.dictionarySize, slot.size);
        if (slot.last)
            input.expectEnd();
        ring.submit();
        ++filled;
    };

    // 78 DA: deflate with a 32 KiB window, marked as compressed at the highest level.
    const std::uint8_t zlibHeader[2] = {0x78, 0xDA};
    write(zlibHeader, sizeof zlibHeader);
    std::uint64_t streamLength = sizeof zlibHeader;
    uLong checksum = adler32(0, nullptr, 0);
    for (std::uint64_t block = 0; block < blocks; ++block) {
        while (filled < blocks && filled < block + ring.slotCount())
            fillNext();
        const Slot &slot = ring.await(block);
        write(slot.output.data(), slot.outputSize);
        streamLength += slot.outputSize;
        checksum = adler32_combine(checksum, slot.checksum, z_off_t(slot.size));
    }
    std::uint8_t trailer[4];
    appendBigEndian(trailer, std::uint32_t(checksum));
    write(trailer, sizeof trailer);
    return streamLength + sizeof trailer;
}

std::uint64_t encodeStream(SizedInput &input, const Sink &write, unsigned threads)
{
    checkRawLength(input.length());
    if (threads < 2 || input.length() <= kBlockSize)
        return plainDeflate(input, write);
    return parallelDeflate(input, write, threads);
}

} // namespace zlib2
