#pragma once
// Memory the allocator keeps after it was freed. glibc keeps freed chunks in
// its arenas for later use; after a burst (a full café whose sessions have
// ended) that is megabytes the program does not need until the next burst.

namespace platform {
// Gives the freed memory the allocator holds back to the system (glibc's
// malloc_trim); does nothing where the C library has no such call. It walks
// the whole heap: for quiet moments, never for a path that runs often under
// load.
void giveBackFreedMemory();
}  // namespace platform
