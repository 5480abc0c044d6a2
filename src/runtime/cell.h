// Values and heap cells.
//
// Every value of the runtime is a pointer. The pointer values 0 and 1 are the
// special values nothing (also false, absent, end of list) and true; they are
// not cells. Everything else is a cell: a block whose 32-bit header word lies
// immediately before the payload, and the value is the payload's address.
//
// Header word: bits 0-3 value type, bits 4-7 token kind, bit 8 boxed, the rest
// zero. A box is a cell whose payload is one other value; boxes give a type or
// a token kind to values that cannot carry one themselves (see context.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dadoz {

struct Context;

// Any value: a cell's payload address, or one of the two special values.
using Value = void *;

// Releases a value (a string, a record, ...); null does nothing.
using ReleaseFn = void (*)(Context *context, Value value);

// The type field of a cell header. The order is the on-header index.
enum class ValueType : std::uint8_t {
  Void,
  Failure,
  Boolean,
  Atom,
  Number,
  VolumeMap,
  String,
  Optional,
  Any,
  Signal,
  Group,
  Product,
  Registry,
  List
};
inline constexpr int kValueTypeCount = 14;

// The token-kind field of a cell header (0 = no token).
enum class TokenKind : std::uint8_t {
  None = 0,
  End = 1,
  Error,
  TooLong,
  BadNumber,
  PushBackFailed,
  Punctuation,
  Operator,
  Boolean,
  QuotedSymbol,
  Number,
  String,
  StringWithPercent,
  Name
};
inline constexpr int kTokenKindCount = 14;

// "VOID", "FAILURE", ... "LIST"; "" for an index out of range.
const char *value_type_name(ValueType type) noexcept;

// The special values.
inline Value value_nothing() noexcept {
  return nullptr;
}
inline Value value_true() noexcept {
  return reinterpret_cast<Value>(std::uintptr_t{1});
}
inline Value value_from_bool(bool b) noexcept {
  return b ? value_true() : value_nothing();
}
// True for 0 and 1, the values that are not cells.
inline bool is_special(Value v) noexcept {
  return reinterpret_cast<std::uintptr_t>(v) <= 1;
}
inline bool is_true(Value v) noexcept {
  return v == value_true();
}

// Header bits.
inline constexpr std::uint32_t kHeaderTypeMask = 0x0Fu;
inline constexpr std::uint32_t kHeaderKindShift = 4;
inline constexpr std::uint32_t kHeaderKindMask = 0xF0u;
inline constexpr std::uint32_t kHeaderBoxed = 0x100u;

// Bytes in front of a cell's payload: its block starts this far before it,
// and the header word takes the last 4 of them.
inline constexpr std::size_t kCellPrefixSize = 8;

// A new cell of `payload_size` bytes with header 0, or null when memory runs
// out. The payload is aligned to 8 bytes. `tag` names what the cell holds
// ("string", "list", ...); it has no effect on the allocation.
inline void *cell_alloc(Context *context, std::uint16_t payload_size, const char *tag) noexcept;

// Gives a cell back. Null and the special values do nothing, and so does a
// cell taken from a CellArena (its memory goes when the arena is released).
// Never call it on a box: boxes belong to the context.
void cell_release(Context *context, Value value) noexcept;

// A cell that never comes from an arena (for cells that outlive any file,
// like the context's boxes); as cell_alloc otherwise.
void *cell_alloc_lasting(Context *context, std::uint16_t payload_size, const char *tag) noexcept;

// The block of a new cell: `block_size` bytes (the prefix included),
// zeroed when `zeroed`, the prefix's first word marked as heap or arena
// memory; null when memory runs out. For cell makers that lay out their own
// blocks (strings); cell_alloc uses it.
inline unsigned char *cell_block_alloc(std::size_t block_size, bool zeroed) noexcept;

// Chunks of memory a loaded file's cells are taken from while the file is
// read (see CellArenaScope), so that making them costs no allocation call
// and the values of one record lie side by side. The chunks come from
// mem_alloc (a refused chunk is a refused cell). A cell of the arena is
// never given back by itself: released cells (values replaced by setters,
// deleted records, tokens read and dropped) keep their memory until the
// arena is released, so an arena never holds more than the load made.
// Values made after the load (by setters and inserts) come from the heap
// and are given back as usual. The owner releases the arena after every
// cell taken from it has been released.
struct CellArena {
  unsigned char *chunks = nullptr;  // the newest chunk; each starts with a link to the one before
  unsigned char *next = nullptr;    // free room of the newest chunk
  unsigned char *end = nullptr;
};

namespace cell_detail {

// The arena of the file being read (CellArenaScope); the library has no
// threads.
extern CellArena *current_arena;

// The first word of a cell's prefix tells where its block came from.
inline constexpr std::uint32_t kHeapMark = 0;
inline constexpr std::uint32_t kArenaMark = 0x41524E41u;

// Larger cells (long strings) come from the heap.
inline constexpr std::size_t kArenaCellMax = 2048;

// cell_block_alloc past the room of the current chunk, or from the heap.
unsigned char *block_alloc_slow(std::size_t size, bool zeroed) noexcept;

}  // namespace cell_detail

inline unsigned char *cell_block_alloc(std::size_t block_size, bool zeroed) noexcept {
  const std::size_t size = (block_size + 7) & ~std::size_t{7};
  CellArena *arena = cell_detail::current_arena;
  if (arena == nullptr || size > cell_detail::kArenaCellMax ||
      static_cast<std::size_t>(arena->end - arena->next) < size) {
    return cell_detail::block_alloc_slow(size, zeroed);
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
  *reinterpret_cast<std::uint32_t *>(block) = cell_detail::kArenaMark;
  return block;
}

inline void *cell_alloc(Context *context, std::uint16_t payload_size, const char *tag) noexcept {
  (void)tag;
  if (context == nullptr) return nullptr;
  unsigned char *block = cell_block_alloc(kCellPrefixSize + payload_size, true);
  return block == nullptr ? nullptr : block + kCellPrefixSize;
}

// Gives every chunk back; the arena is empty again. Null does nothing.
// Chunks are kept for the arenas of later loads instead of going back to
// the C library, whose allocator hands the memory of a large release back
// to the system; taking it again page by page costs a load more than
// reading the file does. As many are kept as the largest arena released so
// far held, at most kSpareChunksMax (64 MiB); the rest is freed.
void cell_arena_release(CellArena *arena) noexcept;

// The most chunks cell_arena_release keeps.
inline constexpr std::size_t kSpareChunksMax = 1024;

// How many chunks are kept; frees them all (at shut-down, and before a
// measurement of what a load takes from the C library).
std::size_t cell_spare_chunks() noexcept;
void cell_spare_chunks_release() noexcept;

// While a scope lives, cell_alloc and the strings take their cells from
// `arena` (null: from the heap); the arena used before is restored at its
// end.
class CellArenaScope {
 public:
  explicit CellArenaScope(CellArena *arena) noexcept : previous_(cell_detail::current_arena) {
    cell_detail::current_arena = arena;
  }
  ~CellArenaScope() { cell_detail::current_arena = previous_; }
  CellArenaScope(const CellArenaScope &) = delete;
  CellArenaScope &operator=(const CellArenaScope &) = delete;

 private:
  CellArena *previous_;
};

// The header word of a cell (not of a special value).
inline std::uint32_t &cell_header(Value cell) noexcept {
  return *(reinterpret_cast<std::uint32_t *>(cell) - 1);
}

// The value type in the header; Void for 0 and 1.
inline ValueType type_of(Value value) noexcept {
  if (is_special(value)) return ValueType::Void;
  return static_cast<ValueType>(cell_header(value) & kHeaderTypeMask);
}

// The token kind in the header; None for 0 and 1.
inline TokenKind token_kind_of(Value value) noexcept {
  if (is_special(value)) return TokenKind::None;
  return static_cast<TokenKind>((cell_header(value) & kHeaderKindMask) >> kHeaderKindShift);
}

// True for a box cell.
inline bool is_boxed(Value value) noexcept {
  return !is_special(value) && (cell_header(value) & kHeaderBoxed) != 0;
}

// The value held by a box, or the value itself for anything else.
inline Value unbox(Value value) noexcept {
  return is_boxed(value) ? *static_cast<Value *>(value) : value;
}

}  // namespace dadoz
