#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

// What the container format and the compressor both work with: the pieces of data they pass on,
// the input of a compression, the size limit, and the fault in the data itself.
namespace zlib2 {

// Larger data is refused outright, so a damaged header cannot drive the tool into gigabytes, and
// every length fits the container's 32-bit fields.
constexpr std::uint32_t kMaxRawLength = 1u << 30;

// A fault in the data itself. what() completes a sentence that starts with the file's name, e.g.
// "is not a WESYS container ...", and ends with what the user can do about it.
class ContainerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Supplies up to `size` bytes into `data`; returns 0 only at the end of the input.
using Source = std::function<std::size_t(std::uint8_t *data, std::size_t size)>;
// Takes the next piece of data.
using Sink = std::function<void(const std::uint8_t *data, std::size_t size)>;

// Throws ContainerError when `size` bytes are more than one container can hold (kMaxRawLength).
void checkRawLength(std::uint64_t size);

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

} // namespace zlib2
