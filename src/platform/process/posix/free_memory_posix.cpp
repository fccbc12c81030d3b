#include "platform/process/free_memory.hpp"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tallisk {

void return_large_blocks_when_freed() {
#if defined(__GLIBC__)
  // glibc serves a block of 128 KiB or more from a mapping of its own, unmapped when
  // freed, but raises that threshold to the size of every such block freed (up to 32 MiB),
  // and with it the free space a heap's top may keep (twice the threshold). After one 10 MB
  // clipboard text the next transfers' buffers came from the clipboard thread's arena and
  // left 2 MiB free but resident at its top, which malloc_trim does not release in a
  // thread's arena (it does only the main heap's top). Setting the threshold, here to
  // glibc's own default, turns the raising off: large blocks keep going back to the system
  // when freed, and the tops of thread arenas are trimmed past 128 KiB.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void return_free_memory() {
#if defined(__GLIBC__)
  // glibc keeps freed memory of every thread's arena in its free lists; malloc_trim hands
  // the free pages of all arenas back.
  malloc_trim(0);
#endif
  // Other C libraries hand large blocks back on free.
}

}  // namespace tallisk
