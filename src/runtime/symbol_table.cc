#include "runtime/symbol_table.h"

#include <cstdint>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/string_value.h"

namespace dadoz {

namespace {

// The entries lie in one array in the order they were first stored, which
// is the order of iteration; a removed entry stays in its place, marked
// dead, until the array is next rebuilt. The index is an open table of
// (hash, entry number) pairs probed linearly: a lookup compares hashes in the
// index and reads an entry only when they agree.
struct Entry {
  Value key;
  Value value;
  std::uint32_t hash;
  bool live;
};

// A place of the index. `entry` is the entry's number plus one; 0 marks a
// free place and kRemoved one whose entry was removed (probing goes on past
// it).
struct Slot {
  std::uint32_t hash;
  std::uint32_t entry;
};

constexpr std::uint32_t kRemoved = UINT32_MAX;
constexpr std::size_t kFirstEntries = 8;

}  // namespace

struct SymbolTable {
  Slot *slots;
  std::size_t slot_count;  // a power of two
  std::size_t slots_used;  // holding an entry or marked removed
  Entry *entries;
  std::size_t entry_room;
  std::size_t entries_used;  // live and dead
  std::size_t count;         // live entries
  std::size_t delivered;     // the entry the iteration gave last, plus one; 0 at the start
};

namespace {

std::size_t round_up_pow2(std::size_t n) noexcept {
  std::size_t p = 8;
  while (p < n) p <<= 1;
  return p;
}

// The place holding the entry whose key `matches` accepts (asked only of
// entries whose hash is `h`), or null.
template <class Matches>
[[gnu::always_inline]] inline Slot *probe(const SymbolTable *table, std::uint32_t h,
                                          Matches matches) noexcept {
  const std::size_t mask = table->slot_count - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    Slot *slot = &table->slots[i];
    if (slot->entry == 0) return nullptr;
    if (slot->hash != h || slot->entry == kRemoved) continue;
    if (matches(table->entries[slot->entry - 1].key)) return slot;
  }
}

// The place holding the entry of an equal key, or null.
Slot *find_slot(Context *context, const SymbolTable *table, Value key, std::uint32_t h,
                SymtabEqualFn equal) noexcept {
  return probe(table, h, [&](Value stored) {
    return stored == key || (equal != nullptr && equal(context, stored, key));
  });
}

Entry *find_entry(Context *context, const SymbolTable *table, Value key, std::uint32_t h,
                  SymtabEqualFn equal) noexcept {
  Slot *slot = find_slot(context, table, key, h, equal);
  return slot == nullptr ? nullptr : &table->entries[slot->entry - 1];
}

// Enters entry number `index` (from 0) into a fresh index of `slots`.
void place(Slot *slots, std::size_t slot_count, std::uint32_t h, std::size_t index) noexcept {
  const std::size_t mask = slot_count - 1;
  std::size_t i = h & mask;
  while (slots[i].entry != 0) i = (i + 1) & mask;
  slots[i] = Slot{h, static_cast<std::uint32_t>(index + 1)};
}

// Drops the dead entries (keeping the order of the others and the place of
// the iteration) and rebuilds the index in `slots` (zeroed, `slot_count`
// places).
void rebuild(SymbolTable *table, Slot *slots, std::size_t slot_count) noexcept {
  std::size_t kept = 0;
  std::size_t delivered = 0;
  for (std::size_t i = 0; i < table->entries_used; ++i) {
    if (i < table->delivered) delivered = kept + (table->entries[i].live ? 1 : 0);
    if (!table->entries[i].live) continue;
    if (kept != i) table->entries[kept] = table->entries[i];
    place(slots, slot_count, table->entries[kept].hash, kept);
    ++kept;
  }
  table->delivered = delivered;
  table->entries_used = kept;
  if (slots != table->slots) mem_free(table->slots);
  table->slots = slots;
  table->slot_count = slot_count;
  table->slots_used = kept;
}

// Makes room for one more entry; false when memory runs out (the table
// unchanged). Dead entries and removed marks are cleared away in place when
// they make up half of what is used, so removing and storing in turn never
// grows the table.
bool reserve(SymbolTable *table) noexcept {
  if (table->entries_used == table->entry_room) {
    if (table->entries_used > table->count &&
        table->entries_used - table->count >= table->entry_room / 2) {
      std::memset(table->slots, 0, table->slot_count * sizeof(Slot));
      rebuild(table, table->slots, table->slot_count);
    } else {
      const std::size_t room = table->entry_room == 0 ? kFirstEntries : table->entry_room * 2;
      auto *entries = static_cast<Entry *>(mem_realloc(table->entries, room * sizeof(Entry)));
      if (entries == nullptr) return false;
      table->entries = entries;
      table->entry_room = room;
    }
  }
  // The index is kept at most half full.
  if ((table->slots_used + 1) * 2 <= table->slot_count) return true;
  if ((table->count + 1) * 2 <= table->slot_count) {
    // Mostly removed marks: cleared in place.
    std::memset(table->slots, 0, table->slot_count * sizeof(Slot));
    rebuild(table, table->slots, table->slot_count);
    return true;
  }
  const std::size_t slot_count = table->slot_count * 2;
  auto *slots = static_cast<Slot *>(mem_calloc(slot_count * sizeof(Slot)));
  if (slots == nullptr) {
    // An index with a free place left besides the new entry's keeps serving,
    // with longer probes.
    return table->slots_used + 2 <= table->slot_count;
  }
  rebuild(table, slots, slot_count);
  return true;
}

// True when one more entry fits without growing or clearing anything: mostly
// so, and told without a call.
bool has_room(const SymbolTable *table) noexcept {
  return table->entries_used < table->entry_room &&
         (table->slots_used + 1) * 2 <= table->slot_count;
}

// Stores a new entry at place `i`, the first free or removed place of its
// probe run (room made).
void place_entry(SymbolTable *table, Value key, Value value, std::uint32_t h,
                 std::size_t i) noexcept {
  const std::size_t index = table->entries_used++;
  table->entries[index] = Entry{key, value, h, true};
  if (table->slots[i].entry == 0) ++table->slots_used;
  table->slots[i] = Slot{h, static_cast<std::uint32_t>(index + 1)};
  ++table->count;
}

// Stores a new entry; false when memory runs out.
bool add_entry(SymbolTable *table, Value key, Value value, std::uint32_t h) noexcept {
  if (!has_room(table) && !reserve(table)) return false;
  const std::size_t mask = table->slot_count - 1;
  std::size_t i = h & mask;
  while (table->slots[i].entry != 0 && table->slots[i].entry != kRemoved) i = (i + 1) & mask;
  place_entry(table, key, value, h, i);
  return true;
}

bool usable(Context *context, SymbolTable *table, SymtabHashFn hash) noexcept {
  return context != nullptr && table != nullptr && hash != nullptr;
}

}  // namespace

std::uint32_t symtab_hash_identity(const void *key) noexcept {
  auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<std::uint32_t>(x);
}

bool symtab_equal_identity(Context *context, Value a, Value b) noexcept {
  (void)context;
  return a == b;
}

SymbolTable *symtab_create(Context *context, std::uint16_t bucket_count) noexcept {
  if (context == nullptr) return nullptr;
  auto *table = static_cast<SymbolTable *>(mem_calloc(sizeof(SymbolTable)));
  if (table == nullptr) return nullptr;
  table->slot_count = round_up_pow2(std::size_t{bucket_count} * 2);
  table->slots = static_cast<Slot *>(mem_calloc(table->slot_count * sizeof(Slot)));
  if (table->slots == nullptr) {
    mem_free(table);
    return nullptr;
  }
  return table;
}

bool symtab_lookup(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                   SymtabEqualFn equal, Value *stored_key, Value *value) noexcept {
  if (!usable(context, table, hash)) return false;
  const Entry *e = find_entry(context, table, key, hash(key), equal);
  if (e == nullptr) return false;
  if (stored_key != nullptr) *stored_key = e->key;
  if (value != nullptr) *value = e->value;
  return true;
}

Value symtab_find(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                  SymtabEqualFn equal, SymtabField field) noexcept {
  Value stored_key = nullptr;
  Value value = nullptr;
  if (!symtab_lookup(context, table, key, hash, equal, &stored_key, &value)) return nullptr;
  return field == SymtabField::Key ? stored_key : value;
}

Value symtab_find_hashed(Context *context, SymbolTable *table, Value key, std::uint32_t h,
                         SymtabEqualFn equal, SymtabField field) noexcept {
  if (context == nullptr || table == nullptr) return nullptr;
  const Entry *e = find_entry(context, table, key, h, equal);
  if (e == nullptr) return nullptr;
  return field == SymtabField::Key ? e->key : e->value;
}

Value symtab_find_text(Context *context, SymbolTable *table, std::uint32_t h, const char *text,
                       std::size_t length, SymtabField field) noexcept {
  if (context == nullptr || table == nullptr) return nullptr;
  const Slot *slot = probe(table, h, [&](Value stored) {
    return string_text_equals(static_cast<const String *>(stored), text, length);
  });
  if (slot == nullptr) return nullptr;
  const Entry &e = table->entries[slot->entry - 1];
  return field == SymtabField::Key ? e.key : e.value;
}

Value symtab_intern_text(Context *context, SymbolTable *table, std::uint32_t h, const char *text,
                         std::size_t length, bool *made) noexcept {
  *made = false;
  if (context == nullptr || table == nullptr) return nullptr;
  // One walk of the probe run finds an equal key or, at its end, the place
  // a new entry takes.
  const std::size_t mask = table->slot_count - 1;
  std::size_t first_removed = SIZE_MAX;
  std::size_t i = h & mask;
  for (;; i = (i + 1) & mask) {
    const Slot &slot = table->slots[i];
    if (slot.entry == 0) break;
    if (slot.entry == kRemoved) {
      if (first_removed == SIZE_MAX) first_removed = i;
      continue;
    }
    const Entry &e = table->entries[slot.entry - 1];
    if (slot.hash == h && string_text_equals(static_cast<const String *>(e.key), text, length)) {
      return e.value;
    }
  }
  String *key = string_new_length(context, text, length);
  if (key == nullptr) return nullptr;
  if (has_room(table)) {
    place_entry(table, key, key, h, first_removed != SIZE_MAX ? first_removed : i);
  } else if (!add_entry(table, key, key, h)) {
    string_release(context, key);
    return nullptr;
  }
  *made = true;
  return key;
}

bool symtab_contains(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                     SymtabEqualFn equal) noexcept {
  return symtab_lookup(context, table, key, hash, equal, nullptr, nullptr);
}

bool symtab_put(Context *context, SymbolTable *table, Value key, Value value, SymtabHashFn hash,
                SymtabEqualFn equal, ReleaseFn release) noexcept {
  if (!usable(context, table, hash)) return false;
  const std::uint32_t h = hash(key);
  if (Entry *e = find_entry(context, table, key, h, equal); e != nullptr) {
    e->value = value;
    // The stored key stays; the given one is let go unless it is that key.
    if (release != nullptr && key != e->key) release(context, key);
    return true;
  }
  if (add_entry(table, key, value, h)) return true;
  if (release != nullptr) release(context, key);
  return false;
}

Value symtab_intern_hashed(Context *context, SymbolTable *table, Value key, std::uint32_t h,
                           SymtabEqualFn equal, ReleaseFn release) noexcept {
  if (context == nullptr || table == nullptr || key == nullptr) return nullptr;
  if (Entry *e = find_entry(context, table, key, h, equal); e != nullptr) {
    if (release != nullptr && key != e->key && key != e->value) release(context, key);
    return e->value;
  }
  if (add_entry(table, key, key, h)) return key;
  if (release != nullptr) release(context, key);
  return nullptr;
}

Value symtab_add_hashed(Context *context, SymbolTable *table, Value key, std::uint32_t h,
                        ReleaseFn release) noexcept {
  if (context == nullptr || table == nullptr || key == nullptr) return nullptr;
  if (add_entry(table, key, key, h)) return key;
  if (release != nullptr) release(context, key);
  return nullptr;
}

Value symtab_intern(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                    SymtabEqualFn equal, ReleaseFn release) noexcept {
  if (!usable(context, table, hash) || key == nullptr) return nullptr;
  return symtab_intern_hashed(context, table, key, hash(key), equal, release);
}

Value symtab_remove(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                    SymtabEqualFn equal) noexcept {
  if (!usable(context, table, hash)) return nullptr;
  Slot *slot = find_slot(context, table, key, hash(key), equal);
  if (slot == nullptr) return nullptr;
  Entry &e = table->entries[slot->entry - 1];
  slot->entry = kRemoved;
  e.live = false;
  --table->count;
  return e.key;
}

bool symtab_reserve(SymbolTable *table, std::size_t count) noexcept {
  if (table == nullptr) return false;
  if (count > table->entry_room) {
    const std::size_t room = count < kFirstEntries ? kFirstEntries : count;
    auto *entries = static_cast<Entry *>(mem_realloc(table->entries, room * sizeof(Entry)));
    if (entries == nullptr) return false;
    table->entries = entries;
    table->entry_room = room;
  }
  // The index at most half full once `count` entries are in.
  const std::size_t slot_count = round_up_pow2(count * 2);
  if (slot_count <= table->slot_count) return true;
  auto *slots = static_cast<Slot *>(mem_calloc(slot_count * sizeof(Slot)));
  if (slots == nullptr) return false;
  rebuild(table, slots, slot_count);
  return true;
}

std::size_t symtab_count(const SymbolTable *table) noexcept {
  return table == nullptr ? 0 : table->count;
}

void symtab_rewind(Context *context, SymbolTable *table) noexcept {
  if (context == nullptr || table == nullptr) return;
  table->delivered = 0;
}

bool symtab_next_entry(Context *context, SymbolTable *table, Value *key, Value *value) noexcept {
  if (context == nullptr || table == nullptr) return false;
  std::size_t i = table->delivered;
  while (i < table->entries_used && !table->entries[i].live) ++i;
  if (i == table->entries_used) {
    table->delivered = 0;  // past the last: rewound
    return false;
  }
  table->delivered = i + 1;
  if (key != nullptr) *key = table->entries[i].key;
  if (value != nullptr) *value = table->entries[i].value;
  return true;
}

Value symtab_next(Context *context, SymbolTable *table, SymtabField field) noexcept {
  Value key = nullptr;
  Value value = nullptr;
  while (symtab_next_entry(context, table, &key, &value)) {
    Value chosen = field == SymtabField::Key ? key : value;
    if (chosen != nullptr) return chosen;
  }
  return nullptr;
}

void symtab_release(Context *context, SymbolTable *table, ReleaseFn release) noexcept {
  if (context == nullptr || table == nullptr) return;
  if (release != nullptr) {
    for (std::size_t i = 0; i < table->entries_used; ++i) {
      if (table->entries[i].live) release(context, table->entries[i].key);
    }
  }
  mem_free(table->entries);
  mem_free(table->slots);
  mem_free(table);
}

}  // namespace dadoz
