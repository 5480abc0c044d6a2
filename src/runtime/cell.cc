#include "runtime/cell.h"

#include <cstring>

#include "runtime/alloc.h"

#if defined(__SANITIZE_ADDRESS__)
#define DADOZ_POISON_SPARE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DADOZ_POISON_SPARE 1
#endif
#endif
#if defined(DADOZ_POISON_SPARE)
#include <sanitizer/asan_interface.h>
#endif

namespace dadoz {
namespace {

// The block starts 8 bytes before the payload so the payload stays aligned
// to 8.
constexpr std::size_t kCellPrefix = kCellPrefixSize;

const char *const kTypeNames[kValueTypeCount] = {
    "VOID",     "FAILURE", "BOOLEAN", "ATOM",  "NUMBER",  "VOLUMEMAP", "STRING",
    "OPTIONAL", "ANY",     "SIGNAL",  "GROUP", "PRODUCT", "REGISTRY",  "LIST"};

// Arena chunks of 64 KiB; larger cells (long strings) come from the heap.
constexpr std::size_t kArenaChunkSize = 64 * 1024;
constexpr std::size_t kChunkLinkSize = 8;

// Chunks kept for later arenas, linked through their first word like an
// arena's. While kept, a chunk's room is poisoned for the address sanitizer,
// so a cell used after its arena was released is still caught.
unsigned char *g_spare = nullptr;
std::size_t g_spare_count = 0;
std::size_t g_spare_room = 0;  // the chunks of the largest arena released, at most the maximum

unsigned char *&chunk_link(unsigned char *chunk) noexcept {
  return *reinterpret_cast<unsigned char **>(chunk);
}

void spare_keep(unsigned char *chunk) noexcept {
  chunk_link(chunk) = g_spare;
  g_spare = chunk;
  ++g_spare_count;
#if defined(DADOZ_POISON_SPARE)
  ASAN_POISON_MEMORY_REGION(chunk + kChunkLinkSize, kArenaChunkSize - kChunkLinkSize);
#endif
}

unsigned char *spare_take() noexcept {
  unsigned char *chunk = g_spare;
  g_spare = chunk_link(chunk);
  --g_spare_count;
#if defined(DADOZ_POISON_SPARE)
  ASAN_UNPOISON_MEMORY_REGION(chunk + kChunkLinkSize, kArenaChunkSize - kChunkLinkSize);
#endif
  return chunk;
}

// A chunk for an arena: a kept one if there is one, else a new one.
unsigned char *chunk_alloc() noexcept {
  if (g_spare == nullptr) return static_cast<unsigned char *>(mem_alloc(kArenaChunkSize));
  return mem_reuse_allowed() ? spare_take() : nullptr;
}

}  // namespace

const char *value_type_name(ValueType type) noexcept {
  const auto index = static_cast<unsigned>(type);
  return index < kValueTypeCount ? kTypeNames[index] : "";
}

void *cell_alloc_lasting(Context *context, std::uint16_t payload_size, const char *tag) noexcept {
  (void)tag;
  if (context == nullptr) return nullptr;
  // mem_calloc leaves the prefix's first word 0: a heap cell.
  auto *block = static_cast<unsigned char *>(mem_calloc(kCellPrefix + payload_size));
  if (block == nullptr) return nullptr;
  return block + kCellPrefix;
}

namespace cell_detail {

CellArena *current_arena = nullptr;

unsigned char *block_alloc_slow(std::size_t size, bool zeroed) noexcept {
  CellArena *arena = current_arena;
  if (arena == nullptr || size > kArenaCellMax) {
    auto *block = static_cast<unsigned char *>(zeroed ? mem_calloc(size) : mem_alloc(size));
    if (block != nullptr) *reinterpret_cast<std::uint32_t *>(block) = kHeapMark;
    return block;
  }
  // A new chunk; what the old one has left stays unused.
  unsigned char *chunk = chunk_alloc();
  if (chunk == nullptr) return nullptr;
  chunk_link(chunk) = arena->chunks;
  arena->chunks = chunk;
  arena->next = chunk + kChunkLinkSize;
  arena->end = chunk + kArenaChunkSize;
  return cell_block_alloc(size, zeroed);
}

}  // namespace cell_detail

void cell_release(Context *context, Value value) noexcept {
  (void)context;
  if (is_special(value)) return;
  unsigned char *block = static_cast<unsigned char *>(value) - kCellPrefix;
  if (*reinterpret_cast<const std::uint32_t *>(block) == cell_detail::kArenaMark) return;
  mem_free(block);
}

void cell_arena_release(CellArena *arena) noexcept {
  if (arena == nullptr) return;
  std::size_t chunks = 0;
  for (unsigned char *chunk = arena->chunks; chunk != nullptr; chunk = chunk_link(chunk)) ++chunks;
  if (chunks > g_spare_room) g_spare_room = chunks < kSpareChunksMax ? chunks : kSpareChunksMax;
  unsigned char *chunk = arena->chunks;
  while (chunk != nullptr) {
    unsigned char *before = chunk_link(chunk);
    if (g_spare_count < g_spare_room) {
      spare_keep(chunk);
    } else {
      mem_free(chunk);
    }
    chunk = before;
  }
  *arena = CellArena{};
}

std::size_t cell_spare_chunks() noexcept {
  return g_spare_count;
}

void cell_spare_chunks_release() noexcept {
  while (g_spare != nullptr) mem_free(spare_take());
  g_spare_room = 0;
}

}  // namespace dadoz
