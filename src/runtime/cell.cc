#include "runtime/cell.h"

#include <cstring>

#include "runtime/alloc.h"

namespace dadoz {
namespace {

// The block starts 8 bytes before the payload so the payload stays aligned
// to 8.
constexpr std::size_t kCellPrefix = kCellPrefixSize;

const char *const kTypeNames[kValueTypeCount] = {
    "VOID",     "FAILURE", "BOOLEAN", "ATOM",  "NUMBER",  "VOLUMEMAP", "STRING",
    "OPTIONAL", "ANY",     "SIGNAL",  "GROUP", "PRODUCT", "REGISTRY",  "LIST"};

// The first word of a cell's prefix tells where its block came from.
constexpr std::uint32_t kHeapMark = 0;
constexpr std::uint32_t kArenaMark = 0x41524E41u;

// Arena chunks of 64 KiB; larger cells (long strings) come from the heap.
constexpr std::size_t kArenaChunkSize = 64 * 1024;
constexpr std::size_t kChunkLinkSize = 8;
constexpr std::size_t kArenaCellMax = 2048;

// The arena of the file being read; the library has no threads.
CellArena *current_arena = nullptr;

}  // namespace

const char *value_type_name(ValueType type) noexcept {
  const auto index = static_cast<unsigned>(type);
  return index < kValueTypeCount ? kTypeNames[index] : "";
}

void *cell_alloc(Context *context, std::uint16_t payload_size, const char *tag) noexcept {
  (void)tag;
  if (context == nullptr) return nullptr;
  unsigned char *block = cell_block_alloc(kCellPrefix + payload_size, true);
  if (block == nullptr) return nullptr;
  return block + kCellPrefix;
}

void *cell_alloc_lasting(Context *context, std::uint16_t payload_size, const char *tag) noexcept {
  (void)tag;
  if (context == nullptr) return nullptr;
  // mem_calloc leaves the prefix's first word 0: a heap cell.
  auto *block = static_cast<unsigned char *>(mem_calloc(kCellPrefix + payload_size));
  if (block == nullptr) return nullptr;
  return block + kCellPrefix;
}

unsigned char *cell_block_alloc(std::size_t block_size, bool zeroed) noexcept {
  const std::size_t size = (block_size + 7) & ~std::size_t{7};
  CellArena *arena = current_arena;
  if (arena == nullptr || size > kArenaCellMax) {
    auto *block = static_cast<unsigned char *>(zeroed ? mem_calloc(size) : mem_alloc(size));
    if (block != nullptr) *reinterpret_cast<std::uint32_t *>(block) = kHeapMark;
    return block;
  }
  if (static_cast<std::size_t>(arena->end - arena->next) < size) {
    auto *chunk = static_cast<unsigned char *>(mem_alloc(kArenaChunkSize));
    if (chunk == nullptr) return nullptr;
    *reinterpret_cast<unsigned char **>(chunk) = arena->chunks;
    arena->chunks = chunk;
    arena->next = chunk + kChunkLinkSize;
    arena->end = chunk + kArenaChunkSize;
  }
  unsigned char *block = arena->next;
  arena->next += size;
  if (zeroed) {
    // A small cell is cleared with a fixed-size clear, which may run into
    // room the arena has not handed out yet (and never hands out twice).
    constexpr std::size_t kFixedClear = 64;
    if (size <= kFixedClear && static_cast<std::size_t>(arena->end - block) >= kFixedClear) {
      std::memset(block, 0, kFixedClear);
    } else {
      std::memset(block, 0, size);
    }
  }
  *reinterpret_cast<std::uint32_t *>(block) = kArenaMark;
  return block;
}

void cell_release(Context *context, Value value) noexcept {
  (void)context;
  if (is_special(value)) return;
  unsigned char *block = static_cast<unsigned char *>(value) - kCellPrefix;
  if (*reinterpret_cast<const std::uint32_t *>(block) == kArenaMark) return;
  mem_free(block);
}

void cell_arena_release(CellArena *arena) noexcept {
  if (arena == nullptr) return;
  unsigned char *chunk = arena->chunks;
  while (chunk != nullptr) {
    unsigned char *before = *reinterpret_cast<unsigned char **>(chunk);
    mem_free(chunk);
    chunk = before;
  }
  *arena = CellArena{};
}

CellArenaScope::CellArenaScope(CellArena *arena) noexcept : previous_(current_arena) {
  current_arena = arena;
}

CellArenaScope::~CellArenaScope() {
  current_arena = previous_;
}

}  // namespace dadoz
