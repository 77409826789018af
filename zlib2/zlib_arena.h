#pragma once

#include "files.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace zlib2 {

// Hands zlib its working memory from one block whose pages are mapped in a single system call:
// on a small file, faulting in zlib's state page by page costs as much as the work itself.
// Anything beyond the block comes from malloc, so a wrong size estimate costs speed, never
// correctness.
class ZlibArena
{
public:
    explicit ZlibArena(std::size_t size) : m_block(size) {}
    ZlibArena(const ZlibArena &) = delete;
    ZlibArena &operator=(const ZlibArena &) = delete;

    // Makes `stream` take its memory from this arena; call before zlib's init function.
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

    PrefaultedBlock m_block;
    std::size_t m_used = 0;
};

} // namespace zlib2
