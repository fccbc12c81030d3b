#include "platform/process/free_memory.hpp"

#include <malloc.h>

namespace tallisk {

void return_free_memory() {
  // The heap returns large blocks on free; this also releases free pages of smaller ones.
  _heapmin();
}

void return_large_blocks_when_freed() {
  // Windows' heap gives large blocks memory of their own, released when they are freed:
  // there is nothing to set.
}

}  // namespace tallisk
