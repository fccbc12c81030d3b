#include "platform/free_memory.hpp"

#include <malloc.h>

namespace tallisk {

void return_free_memory() {
  // The heap returns large blocks on free; this also releases free pages of smaller ones.
  _heapmin();
}

}  // namespace tallisk
