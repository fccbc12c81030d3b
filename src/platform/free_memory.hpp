#pragma once

namespace tallisk {

// Hands the heap's free memory back to the system, where the allocator would keep it for
// later use. Costs a pass over the heap: call it after dropping something large.
void return_free_memory();

}  // namespace tallisk
