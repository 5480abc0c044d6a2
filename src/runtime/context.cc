#include "runtime/context.h"

#include "runtime/alloc.h"

namespace dadoz {
namespace {

// Slots 0-15: one per value type; 16-31: one per token kind.
constexpr int kSlotCount = 32;
constexpr int kKindSlotBase = 16;

// One slot's boxes: an open-addressing table from the boxed value to its
// box. A null box marks a free place (the boxed value itself may be 0).
struct BoxEntry {
  Value value;
  Value box;
};

struct BoxSlot {
  BoxEntry *entries;
  std::size_t capacity;  // a power of two, or 0
  std::size_t count;
};

std::size_t mix(Value value) noexcept {
  auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

BoxEntry *slot_find(BoxSlot &slot, Value value) noexcept {
  if (slot.capacity == 0) return nullptr;
  const std::size_t mask = slot.capacity - 1;
  for (std::size_t i = mix(value) & mask;; i = (i + 1) & mask) {
    BoxEntry &entry = slot.entries[i];
    if (entry.box == nullptr || entry.value == value) return &entry;
  }
}

// Makes room for one more entry; false when memory runs out.
bool slot_reserve(BoxSlot &slot) noexcept {
  if ((slot.count + 1) * 2 <= slot.capacity) return true;
  const std::size_t capacity = slot.capacity == 0 ? 8 : slot.capacity * 2;
  auto *entries = static_cast<BoxEntry *>(mem_calloc(capacity * sizeof(BoxEntry)));
  if (entries == nullptr) return false;
  BoxSlot grown{entries, capacity, slot.count};
  for (std::size_t i = 0; i < slot.capacity; ++i) {
    if (slot.entries[i].box != nullptr) *slot_find(grown, slot.entries[i].value) = slot.entries[i];
  }
  mem_free(slot.entries);
  slot = grown;
  return true;
}

}  // namespace

struct Context {
  BoxSlot slots[kSlotCount];
  std::size_t boxes;
};

namespace {

// The shared box of `value` in `slot`, made with `header` when new.
Value box_in_slot(Context *context, int slot_index, std::uint32_t header, Value value) noexcept {
  BoxSlot &slot = context->slots[slot_index];
  if (BoxEntry *entry = slot_find(slot, value); entry != nullptr && entry->box != nullptr) {
    return entry->box;
  }
  if (!slot_reserve(slot)) return nullptr;
  auto *box = static_cast<Value *>(cell_alloc_lasting(context, sizeof(Value), "box"));
  if (box == nullptr) return nullptr;
  *box = value;
  cell_header(box) = kHeaderBoxed | header;
  BoxEntry *entry = slot_find(slot, value);
  entry->value = value;
  entry->box = box;
  ++slot.count;
  ++context->boxes;
  return box;
}

}  // namespace

Context *context_create() {
  return static_cast<Context *>(mem_calloc(sizeof(Context)));
}

void context_release(Context *context) {
  if (context == nullptr) return;
  for (BoxSlot &slot : context->slots) {
    for (std::size_t i = 0; i < slot.capacity; ++i) {
      if (slot.entries[i].box != nullptr) cell_release(context, slot.entries[i].box);
    }
    mem_free(slot.entries);
  }
  mem_free(context);
}

Value context_detail::type_box(Context *context, std::uint32_t bits, Value value) noexcept {
  return box_in_slot(context, static_cast<int>(bits), bits, value);
}

Value give_token_kind(Context *context, TokenKind kind, Value value, bool force_box) noexcept {
  if (context == nullptr) return nullptr;
  const auto index = static_cast<std::uint32_t>(kind) & 0x0Fu;
  const std::uint32_t bits = index << kHeaderKindShift;
  if (force_box || is_special(value)) {
    return box_in_slot(context, kKindSlotBase + static_cast<int>(index), bits, value);
  }
  std::uint32_t &header = cell_header(value);
  header = (header & (kHeaderTypeMask | kHeaderBoxed)) | bits;
  return value;
}

std::size_t context_box_count(const Context *context) noexcept {
  return context == nullptr ? 0 : context->boxes;
}

}  // namespace dadoz
