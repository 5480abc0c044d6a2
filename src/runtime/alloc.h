// The one allocation function through which all memory of the runtime goes.
//
// Blocks come from the C library's allocator, so a block handed to the caller
// may be freed by the caller with ekdxfm(). Tests can make the N-th call fail
// and can count calls, which drives every out-of-memory path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

// A block of `size` bytes (at least one byte is asked for), or null when the
// allocator refuses or a test has made this call fail.
void *mem_alloc(std::size_t size) noexcept;

// A zeroed block of `size` bytes, or null, counted like mem_alloc.
void *mem_calloc(std::size_t size) noexcept;

// Grows or shrinks a block; null (the old block untouched) on failure.
void *mem_realloc(void *block, std::size_t size) noexcept;

// Gives a block back; null does nothing.
void mem_free(void *block) noexcept;

// Counts a reuse of memory the runtime kept for itself (see
// cell_arena_release) as an allocation call, so tests that make the N-th
// call fail reach the same paths whether a block is new or reused; false
// when this call is to fail.
bool mem_reuse_allowed() noexcept;

// The number of allocation calls refused so far (by the allocator, or by a
// test's switch). A reader that treats a refused allocation like bad input
// compares it before and after, so that running out of memory is reported
// as such and never as a shorter file.
std::uint64_t mem_failures() noexcept;

namespace alloc_testing {

// Makes the n-th allocation call from now fail (1 = the next one); 0 turns
// failing off. With `sticky`, every call from the n-th on fails.
void fail_at(std::uint64_t n, bool sticky = false) noexcept;

// Allocation calls made since the process started (or since reset_count()).
std::uint64_t count() noexcept;
void reset_count() noexcept;

// True once a call has been made to fail since the last fail_at().
bool failed() noexcept;

}  // namespace alloc_testing

}  // namespace dadoz
