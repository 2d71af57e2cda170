/*
 * Allocates large buffers and asks the kernel to back the page-aligned part of a buffer with huge
 * pages.
 */
#include "platform/huge_pages.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void adviseHugePages(const void* data, std::size_t bytes) {
    if (!data || bytes < kHugePageBytes) return;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so begin rounds up and end rounds down: with 4096-byte
    // pages, data at 0x1010 and 8192 bytes give begin 0x2000 and end 0x3000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    // Only a hint: without huge pages the buffer is ordinary memory.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

Bytes allocateBytes(std::size_t bytes) {
    // Zero or a size that is not a whole number of huge pages gets plain malloc, and zero asks for
    // one byte, so the result is null only when memory runs out.
    if (bytes == 0 || bytes % kHugePageBytes != 0) return Bytes(static_cast<char*>(std::malloc(std::max<std::size_t>(bytes, 1))));
    Bytes block(static_cast<char*>(std::aligned_alloc(kHugePageBytes, bytes)));
    adviseHugePages(block.get(), bytes);
    return block;
}

}  // namespace platform
