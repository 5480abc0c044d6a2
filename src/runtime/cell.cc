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

// Arena chunks of 64 KiB; larger cells (long strings) come from the heap.
constexpr std::size_t kArenaChunkSize = 64 * 1024;
constexpr std::size_t kChunkLinkSize = 8;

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
  auto *chunk = static_cast<unsigned char *>(mem_alloc(kArenaChunkSize));
  if (chunk == nullptr) return nullptr;
  *reinterpret_cast<unsigned char **>(chunk) = arena->chunks;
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
  unsigned char *chunk = arena->chunks;
  while (chunk != nullptr) {
    unsigned char *before = *reinterpret_cast<unsigned char **>(chunk);
    mem_free(chunk);
    chunk = before;
  }
  *arena = CellArena{};
}

CellArenaScope::CellArenaScope(CellArena *arena) noexcept : previous_(cell_detail::current_arena) {
  cell_detail::current_arena = arena;
}

CellArenaScope::~CellArenaScope() {
  cell_detail::current_arena = previous_;
}

}  // namespace dadoz
