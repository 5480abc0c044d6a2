// Counts the heap bytes the process holds, so a benchmark can tell the peak
// memory an operation needs. Every allocation of the program (the library's
// allocation function, the C++ allocator and the C library's) is counted.
#pragma once

#include <cstddef>

namespace dadoz::bench {

// False where the allocator cannot be counted; the figures are then 0.
bool heap_meter_available();

// Starts counting the bytes allocated and freed from now on.
void heap_count_begin();

// Stops counting; gives the most bytes held at once since
// heap_count_begin(), over what was held when it was called.
std::size_t heap_count_end();

}  // namespace dadoz::bench
