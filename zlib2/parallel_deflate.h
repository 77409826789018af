#pragma once

#include "streams.h"

#include <cstddef>
#include <cstdint>

namespace zlib2 {

// Inputs above one block are cut into blocks of this size (pigz's) and compressed in parallel.
constexpr std::size_t kBlockSize = 128 * 1024;

// Both the plain and the parallel path compress with these settings. zlib's default memLevel:
// a larger one gained nothing measurable on the team file.
constexpr int kLevel = 9;
constexpr int kMemLevel = 8;

// Compresses all of `input` into one zlib stream, block by block on `threads` worker threads
// (at least 1), and hands the stream to `write` in order, piece by piece; returns its length.
// Memory is a few blocks per thread, whatever the input's length. Throws what SizedInput and
// `write` throw, std::bad_alloc when memory runs out, std::system_error when no thread starts.
std::uint64_t parallelDeflate(SizedInput &input, const Sink &write, unsigned threads);

// Compresses all of `input` at level 9 into one zlib stream, handed to `write` piece by piece;
// returns the stream's length. Memory stays bounded whatever the input's length. An input of one
// block (kBlockSize) or less, or threads < 2, gets a single plain deflate on the calling thread;
// anything else goes to parallelDeflate. Throws what checkRawLength() and SizedInput throw and
// whatever `write` throws; std::bad_alloc when memory runs out.
std::uint64_t encodeStream(SizedInput &input, const Sink &write, unsigned threads);

} // namespace zlib2
