#include "platform/free_memory.hpp"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tallisk {

void return_free_memory() {
#if defined(__GLIBC__)
  // glibc keeps freed memory of every thread's arena, and even serves large blocks from
  // there once one such block was freed; malloc_trim releases the free pages of all arenas.
  malloc_trim(0);
#endif
  // Other C libraries hand large blocks back on free.
}

}  // namespace tallisk
