#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

// The game's compressed file: a 16-byte header followed by one zlib stream.
//
//   bytes 0..7   00 10 01 "WESYS" (little-endian form) or 00 01 01 "WESYS" (big-endian form)
//   bytes 8..11  length of the zlib stream
//   bytes 12..15 length of the decompressed data
namespace zlib2 {

constexpr std::size_t kHeaderSize = 16;
// Larger outputs are refused outright, so a damaged header cannot drive the tool into gigabytes.
constexpr std::uint32_t kMaxRawLength = 1u << 30;

enum class ByteOrder { Little, Big };

struct Header
{
    ByteOrder order = ByteOrder::Little;
    std::uint32_t streamLength = 0;
    std::uint32_t rawLength = 0;
};

// A fault in the data itself. what() completes a sentence that starts with the file's name, e.g.
// "is not a WESYS container ...", and ends with what the user can do about it.
class ContainerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Supplies up to `size` bytes into `data`; returns 0 only at the end of the input.
using Source = std::function<std::size_t(std::uint8_t *data, std::size_t size)>;
// Takes the next piece of decompressed data.
using Sink = std::function<void(const std::uint8_t *data, std::size_t size)>;

// Reads the header from the first `size` bytes of a file (fewer than 16 when the file is that
// short). Throws ContainerError for a short file, a wrong magic or a decompressed length above
// kMaxRawLength.
Header parseHeader(const std::uint8_t *bytes, std::size_t size);

// The 16 header bytes in the little-endian form, the one the game reads.
std::vector<std::uint8_t> makeHeader(std::uint32_t streamLength, std::uint32_t rawLength);

// Throws ContainerError when `size` bytes are more than one container can hold (kMaxRawLength).
void checkRawLength(std::uint64_t size);

// Inflates the stream described by `header`. `available` is how many bytes follow the header in
// the file; `read` supplies them. Decompressed data goes to `write` piece by piece, so memory
// stays small whatever the header declares. Throws ContainerError when the stream is shorter or
// longer than declared, corrupt, or yields a length other than the declared one (no more than
// rawLength + 1 bytes ever reach `write`); std::bad_alloc when zlib runs out of memory.
void decodeStream(const Header &header, std::uint64_t available, const Source &read,
                  const Sink &write);

// The input of a compression. The container declares the input's length up front, so the input
// must supply exactly that many bytes: a file that changes while it is read is refused.
class SizedInput
{
public:
    SizedInput(Source read, std::uint64_t length) : m_read(std::move(read)), m_length(length) {}

    std::uint64_t length() const { return m_length; }

    // Fills `data` with the next `size` bytes. Throws ContainerError when the input ends sooner.
    void read(std::uint8_t *data, std::size_t size);

    // Call after reading length() bytes. Throws ContainerError when the input goes on.
    void expectEnd();

private:
    Source m_read;
    std::uint64_t m_length;
    std::uint64_t m_consumed = 0;
};

// Compresses all of `input` at level 9 into one zlib stream, handed to `write` piece by piece;
// returns the stream's length. Memory stays bounded whatever the input's length. An input of one
// block (kBlockSize) or less, or threads < 2, gets a single plain deflate on the calling thread;
// anything else is compressed in blocks on `threads` threads (parallel_deflate.h). Throws what
// checkRawLength() and SizedInput throw and whatever `write` throws; std::bad_alloc when memory
// runs out.
std::uint64_t encodeStream(SizedInput &input, const Sink &write, unsigned threads);

} // namespace zlib2
