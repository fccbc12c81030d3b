#pragma once

namespace tallisk {

// Hands the heap's free memory back to the system, where the allocator would keep it for
// later use. Costs a pass over the heap: call it after dropping something large.
void return_free_memory();

// Makes the allocator hand every large block back to the system when it is freed, for the
// life of the process, where it would otherwise learn to keep them after the first one.
// Call it at start, before anything large is freed.
void return_large_blocks_when_freed();

}  // namespace tallisk
