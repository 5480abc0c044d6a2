// Counts the heap bytes the process holds, so a benchmark can tell the peak
// memory an operation needs. Every allocation of the program (the library's
// allocation function, the C++ allocator and the C library's) is counted.
#pragma once

#include <cstddef>

namespace dadoz::bench {

// False where the allocator cannot be counted; the figures are then 0.
bool heap_meter_available();

// Bytes held now.
std::size_t heap_live_bytes();

// Starts a new peak at the bytes held now.
void heap_peak_reset();

// The most bytes held since the last heap_peak_reset().
std::size_t heap_peak_bytes();

}  // namespace dadoz::bench
