// Hashed symbol tables (tag "symbol table").
//
// A table maps keys to values. How keys are hashed and compared is given by
// the caller at each call (text keys: string_hash_value/string_equal_value;
// identity keys: symtab_hash_identity/symtab_equal_identity); one table must
// always be used with the same pair. The table grows as it fills, so finding,
// storing and interning cost the same at any size; the bucket count given at
// creation is only the starting size.
//
// Ownership: once stored, keys belong to the table. symtab_put and
// symtab_intern always take the given key over: stored, or released with the
// given release (on a duplicate, and when memory runs out). Values are never
// released by the table.
//
// Iteration visits each entry once per pass, in the order the entries were
// first stored, and rewinds itself after the last one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct SymbolTable;

using SymtabHashFn = std::uint32_t (*)(const void *key);
using SymtabEqualFn = bool (*)(Context *context, Value a, Value b);

// Which field of an entry an operation gives.
enum class SymtabField : std::uint8_t { Key, Value };

// Identity keys: the address, mixed; equal when the same value.
std::uint32_t symtab_hash_identity(const void *key) noexcept;
bool symtab_equal_identity(Context *context, Value a, Value b) noexcept;

// A new empty table with room for about `bucket_count` entries before it
// first grows; null when memory runs out or the context is missing.
SymbolTable *symtab_create(Context *context, std::uint16_t bucket_count) noexcept;

// The stored key or stored value (as `field` says) of the entry whose key is
// equal to `key`; null when there is none.
Value symtab_find(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                  SymtabEqualFn equal, SymtabField field) noexcept;

// Finds the entry with a key equal to `key`: true, with its stored key and
// value in *stored_key and *value (either may be null); false when none.
bool symtab_lookup(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                   SymtabEqualFn equal, Value *stored_key, Value *value) noexcept;

// symtab_find with the key's hash given: `h` must be what the table's hash
// function gives for `key` (a caller looking one key up in several tables
// hashes it once).
Value symtab_find_hashed(Context *context, SymbolTable *table, Value key, std::uint32_t h,
                         SymtabEqualFn equal, SymtabField field) noexcept;

// symtab_find_hashed for a table of string keys (string_hash_value and
// string_equal_value) and a key text not yet made into a string: the entry
// whose key's text equals the `length` characters at `text` (none of them
// zero) without regard to case.
Value symtab_find_text(Context *context, SymbolTable *table, std::uint32_t h, const char *text,
                       std::size_t length, SymtabField field) noexcept;

// symtab_find_text and, when no key's text is equal, symtab_add_hashed of
// a new string of the text, in one search of the table: the stored value
// of the entry found, or the new string (*made set to true). Null when
// memory runs out (the table unchanged, *made false).
Value symtab_intern_text(Context *context, SymbolTable *table, std::uint32_t h, const char *text,
                         std::size_t length, bool *made) noexcept;

// True when an entry with a key equal to `key` exists.
bool symtab_contains(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                     SymtabEqualFn equal) noexcept;

// Stores the pair. When an equal key is stored already, its value is replaced
// and `release` (if any) is called on the given key; otherwise a new entry is
// made. True on success; false when memory runs out: the table is unchanged
// and `release` has been called on the given key.
bool symtab_put(Context *context, SymbolTable *table, Value key, Value value, SymtabHashFn hash,
                SymtabEqualFn equal, ReleaseFn release) noexcept;

// The interned key: when an equal key is stored, `release` is called on the
// given key and the stored value is given; otherwise the key is stored as key
// and value and given back. Null when memory runs out (the table unchanged,
// the given key released) or for a null key.
Value symtab_intern(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                    SymtabEqualFn equal, ReleaseFn release) noexcept;

// symtab_intern with the key's hash given, as for symtab_find_hashed.
Value symtab_intern_hashed(Context *context, SymbolTable *table, Value key, std::uint32_t h,
                           SymtabEqualFn equal, ReleaseFn release) noexcept;

// symtab_intern_hashed for a key known to have no equal in the table (it was
// just looked for): stored as key and value without searching again, and
// given back. Null when memory runs out (the table unchanged, the key
// released) or for a null key.
Value symtab_add_hashed(Context *context, SymbolTable *table, Value key, std::uint32_t h,
                        ReleaseFn release) noexcept;

// Removes the entry with a key equal to `key` without releasing anything;
// gives its stored key, or null when there is none. An iteration in progress
// goes on with the entry after it.
Value symtab_remove(Context *context, SymbolTable *table, Value key, SymtabHashFn hash,
                    SymtabEqualFn equal) noexcept;

// Number of entries.
std::size_t symtab_count(const SymbolTable *table) noexcept;

// Makes room for `count` entries in all, so that storing that many does not
// grow the table step by step. False when memory runs out (the table
// unchanged and still usable).
bool symtab_reserve(SymbolTable *table, std::size_t count) noexcept;

// Iteration: rewind, then symtab_next gives the chosen field of each entry in
// turn, skipping entries whose chosen field is null. After the last entry it
// gives null and rewinds, so the next call starts over.
void symtab_rewind(Context *context, SymbolTable *table) noexcept;
Value symtab_next(Context *context, SymbolTable *table, SymtabField field) noexcept;

// The same giving both fields of every entry (none skipped); false (and a
// rewind) after the last one.
bool symtab_next_entry(Context *context, SymbolTable *table, Value *key, Value *value) noexcept;

// Releases the table; `release` (if any) is called on every stored key.
void symtab_release(Context *context, SymbolTable *table, ReleaseFn release) noexcept;

}  // namespace dadoz
