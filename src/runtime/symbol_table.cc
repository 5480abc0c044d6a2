#include "runtime/symbol_table.h"

#include "runtime/alloc.h"

namespace dadoz {

namespace {

struct SymNode {
  Value key;
  Value value;
  std::uint32_t hash;
  SymNode *chain;  // next node of the same bucket
  SymNode *older;  // order of first storing, for iteration
  SymNode *newer;
};

}  // namespace

struct SymbolTable {
  SymNode **buckets;
  std::size_t bucket_count;  // a power of two
  std::size_t count;
  SymNode *oldest;
  SymNode *newest;
  SymNode *delivered;  // the node the iteration gave last; null at the start
};

namespace {

std::size_t round_up_pow2(std::size_t n) noexcept {
  std::size_t p = 8;
  while (p < n) p <<= 1;
  return p;
}

SymNode *find_node(Context *context, SymbolTable *table, Value key, std::uint32_t h,
                   SymtabEqualFn equal) noexcept {
  for (SymNode *n = table->buckets[h & (table->bucket_count - 1)]; n != nullptr; n = n->chain) {
    if (n->hash == h && (n->key == key || (equal != nullptr && equal(context, n->key, key)))) {
      return n;
    }
  }
  return nullptr;
}

// Doubles the bucket array when the table is full; a failed allocation only
// leaves the chains longer.
void maybe_grow(SymbolTable *table) noexcept {
  if (table->count < table->bucket_count) return;
  const std::size_t grown = table->bucket_count * 2;
  auto **buckets = static_cast<SymNode **>(mem_calloc(grown * sizeof(SymNode *)));
  if (buckets == nullptr) return;
  for (SymNode *n = table->oldest; n != nullptr; n = n->newer) {
    SymNode *&head = buckets[n->hash & (grown - 1)];
    n->chain = head;
    head = n;
  }
  mem_free(table->buckets);
  table->buckets = buckets;
  table->bucket_count = grown;
}

// Links a new node; false when memory runs out.
bool add_node(SymbolTable *table, Value key, Value value, std::uint32_t h) noexcept {
  auto *n = static_cast<SymNode *>(mem_alloc(sizeof(SymNode)));
  if (n == nullptr) return false;
  n->key = key;
  n->value = value;
  n->hash = h;
  SymNode *&head = table->buckets[h & (table->bucket_count - 1)];
  n->chain = head;
  head = n;
  n->older = table->newest;
  n->newer = nullptr;
  if (table->newest != nullptr) {
    table->newest->newer = n;
  } else {
    table->oldest = n;
  }
  table->newest = n;
  ++table->count;
  maybe_grow(table);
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
  table->bucket_count = round_up_pow2(bucket_count);
  table->buckets = static_cast<SymNode **>(mem_calloc(table->bucket_count * sizeof(SymNode *)));
  if (table->buckets == nullptr) {
    mem_free(table);
    return nullptr;
  }
  return table;
}

bool symtab_lookup(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                   SymtabEqualFn equal, Value *stored_key, Value *value) noexcept {
  if (!usable(context, table, hash)) return false;
  SymNode *n = find_node(context, table, key, hash(key), equal);
  if (n == nullptr) return false;
  if (stored_key != nullptr) *stored_key = n->key;
  if (value != nullptr) *value = n->value;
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
  SymNode *n = find_node(context, table, key, h, equal);
  if (n == nullptr) return nullptr;
  return field == SymtabField::Key ? n->key : n->value;
}

bool symtab_contains(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                     SymtabEqualFn equal) noexcept {
  return symtab_lookup(context, table, key, hash, equal, nullptr, nullptr);
}

bool symtab_put(Context *context, SymbolTable *table, Value key, Value value, SymtabHashFn hash,
                SymtabEqualFn equal, ReleaseFn release) noexcept {
  if (!usable(context, table, hash)) return false;
  const std::uint32_t h = hash(key);
  if (SymNode *n = find_node(context, table, key, h, equal); n != nullptr) {
    n->value = value;
    // The stored key stays; the given one is let go unless it is that key.
    if (release != nullptr && key != n->key) release(context, key);
    return true;
  }
  if (add_node(table, key, value, h)) return true;
  if (release != nullptr) release(context, key);
  return false;
}

Value symtab_intern(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                    SymtabEqualFn equal, ReleaseFn release) noexcept {
  if (!usable(context, table, hash) || key == nullptr) return nullptr;
  const std::uint32_t h = hash(key);
  if (SymNode *n = find_node(context, table, key, h, equal); n != nullptr) {
    if (release != nullptr && key != n->key && key != n->value) release(context, key);
    return n->value;
  }
  if (add_node(table, key, key, h)) return key;
  if (release != nullptr) release(context, key);
  return nullptr;
}

Value symtab_remove(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                    SymtabEqualFn equal) noexcept {
  if (!usable(context, table, hash)) return nullptr;
  const std::uint32_t h = hash(key);
  SymNode **link = &table->buckets[h & (table->bucket_count - 1)];
  while (*link != nullptr) {
    SymNode *n = *link;
    if (n->hash == h && (n->key == key || (equal != nullptr && equal(context, n->key, key)))) {
      *link = n->chain;
      if (n->older != nullptr) {
        n->older->newer = n->newer;
      } else {
        table->oldest = n->newer;
      }
      if (n->newer != nullptr) {
        n->newer->older = n->older;
      } else {
        table->newest = n->older;
      }
      if (table->delivered == n) table->delivered = n->older;
      --table->count;
      Value stored = n->key;
      mem_free(n);
      return stored;
    }
    link = &n->chain;
  }
  return nullptr;
}

std::size_t symtab_count(const SymbolTable *table) noexcept {
  return table == nullptr ? 0 : table->count;
}

void symtab_rewind(Context *context, SymbolTable *table) noexcept {
  if (context == nullptr || table == nullptr) return;
  table->delivered = nullptr;
}

bool symtab_next_entry(Context *context, SymbolTable *table, Value *key, Value *value) noexcept {
  if (context == nullptr || table == nullptr) return false;
  SymNode *n = table->delivered == nullptr ? table->oldest : table->delivered->newer;
  table->delivered = n;
  if (n == nullptr) return false;  // past the last: rewound
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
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
  SymNode *n = table->oldest;
  while (n != nullptr) {
    SymNode *next = n->newer;
    if (release != nullptr) release(context, n->key);
    mem_free(n);
    n = next;
  }
  mem_free(table->buckets);
  mem_free(table);
}

}  // namespace dadoz
