#pragma once
// Large buffers on huge pages where the system offers them. Memory touched
// for the first time costs a page fault for every 4 KiB page, and under a
// hypervisor a costly one: a journal grid of a million rows touches a
// hundred megabytes, some 25,000 faults, about as long as reading its rows.
// On 2 MiB pages the same memory takes fifty. Nothing else changes: where
// the system has no huge pages (or keeps them for other uses) the buffers
// are ordinary memory.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace platform {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks for huge pages for the whole 2 MiB extents of [data, data + bytes)
// (a buffer of its own, not touched yet): pages are made as it is touched.
void adviseHugePages(const void* data, std::size_t bytes);

struct FreeBytes {
    void operator()(char* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<char[], FreeBytes>;
// `bytes` of uninitialised memory; a whole number of huge pages is aligned
// to them and advised, a smaller size is plain memory. Null when there is
// no memory left.
Bytes allocateBytes(std::size_t bytes);

}  // namespace platform
