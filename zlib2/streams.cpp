/*
 * Holds a compression to the length declared for its input: the size is checked against the limit,
 * reads add up the bytes delivered, and a final one-byte probe confirms that nothing follows.
 */
#include "streams.h"

#include <string>

namespace zlib2 {

void checkRawLength(std::uint64_t size)
{
    // Exactly 1 GiB (1073741824 bytes) still passes; one byte more throws.
    if (size > kMaxRawLength)
        throw ContainerError("is " + std::to_string(size) +
                             " bytes long; this tool compresses files of up to 1 GiB, split the "
                             "data");
}

void SizedInput::read(std::uint8_t *data, std::size_t size)
{
    const std::size_t got = m_read(data, size);
    m_consumed += got;
    if (got < size)
        throw ContainerError("became shorter while it was being read (it had " +
                             std::to_string(m_length) +
                             " bytes when opened); try again when no program is writing to it");
}

void SizedInput::expectEnd()
{
    // Stopping early is the caller's mistake, not a fault in the data, hence no ContainerError.
    if (m_consumed != m_length)
        throw std::logic_error("input checked for its end after " + std::to_string(m_consumed) +
                               " of " + std::to_string(m_length) + " bytes");
    std::uint8_t extra = 0;
    // The probed byte is not added to m_consumed.
    if (m_read(&extra, 1) > 0)
        throw ContainerError("became longer while it was being read (it had " +
                             std::to_string(m_length) +
                             " bytes when opened); try again when no program is writing to it");
}

} // namespace zlib2
