#pragma once

#include "container.h"

#include <cstddef>
#include <cstdint>

namespace zlib2 {

// Inputs above one block are cut into blocks of this size (pigz's) and compressed in parallel.
constexpr std::size_t kBlockSize = 128 * 1024;

// Both the plain and the parallel path compress with these settings. memLevel 9 measured no
// faster than zlib's default 8; it saved 0.01 % on 64 MiB of mixed text and random data but cost
// 1.3 % on 60 KiB of the same (its larger deflate blocks straddle the change from text to random).
constexpr int kLevel = 9;
constexpr int kMemLevel = 8;

// Compresses all of `input` into one zlib stream, block by block on `threads` worker threads
// (at least 1), and hands the stream to `write` in order, piece by piece; returns its length.
// Memory is a few blocks per thread, whatever the input's length. Throws what SizedInput and
// `write` throw, std::bad_alloc when memory runs out, std::system_error when no thread starts.
std::uint64_t parallelDeflate(SizedInput &input, const Sink &write, unsigned threads);

} // namespace zlib2
