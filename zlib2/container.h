#pragma once

#include "streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The game's compressed file: a 16-byte header followed by one zlib stream.
//
//   bytes 0..7   00 10 01 "WESYS" (little-endian form) or 00 01 01 "WESYS" (big-endian form)
//   bytes 8..11  length of the zlib stream
//   bytes 12..15 length of the decompressed data
namespace zlib2 {

constexpr std::size_t kHeaderSize = 16;

enum class ByteOrder { Little, Big };

struct Header
{
    ByteOrder order = ByteOrder::Little;
    std::uint32_t streamLength = 0;
    std::uint32_t rawLength = 0;
};

// Reads the header from the first `size` bytes of a file (fewer than 16 when the file is that
// short). Throws ContainerError for a short file, a wrong magic or a decompressed length above
// kMaxRawLength.
Header parseHeader(const std::uint8_t *bytes, std::size_t size);

// The 16 header bytes in the little-endian form, the one the game reads.
std::vector<std::uint8_t> makeHeader(std::uint32_t streamLength, std::uint32_t rawLength);

// Inflates the stream described by `header`. `available` is how many bytes follow the header in
// the file; `read` supplies them. Decompressed data goes to `write` piece by piece, so memory
// stays small whatever the header declares. Throws ContainerError when the stream is shorter or
// longer than declared, corrupt, or yields a length other than the declared one (no more than
// rawLength + 1 bytes ever reach `write`); std::bad_alloc when zlib runs out of memory.
void decodeStream(const Header &header, std::uint64_t available, const Source &read,
                  const Sink &write);

} // namespace zlib2
