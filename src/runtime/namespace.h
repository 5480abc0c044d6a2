// Name spaces (tag "namespace").
//
// Each loaded file has one: the atoms met in it (interned without regard to
// ASCII letter case, the first text kept), the bindings of atoms to records
// and values, and the set of values it owns and releases with itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cell.h"
#include "runtime/list.h"
#include "runtime/string_value.h"
#include "runtime/symbol_table.h"

namespace dadoz {

// How many of the atoms found or made lately a name space keeps at hand.
inline constexpr std::size_t kRecentAtoms = 256;

// An atom found or made lately, with the hash of its text.
struct RecentAtom {
  String *atom;
  std::uint32_t hash;
};

struct Namespace {
  SymbolTable *bindings;  // atom (by identity) -> value
  SymbolTable *atoms;     // atom text (case folded) -> the atom
  SymbolTable *owned;     // owned value (by identity) -> nothing
  Namespace *parent;      // enclosing name space, or null
  ListCell *children;     // name spaces created with this one as parent
  bool closed;            // the tables have been released

  // What this name space's own tables answered lately. Names come back soon
  // in most files (an item's parent, references to recent items, the same
  // reference in every record's expansion), so the latest atom found by text
  // or made here of each hash's place (hash modulo kRecentAtoms) is kept,
  // and a name met again is found with one comparison; atoms stay in the
  // table as long as the name space. And the atom whose binding was looked
  // up last, with the answer: a bind forgets it.
  RecentAtom recent[kRecentAtoms] = {};
  String *looked_up = nullptr;
  Value looked_up_value = nullptr;
  bool looked_up_bound = false;
};

// The bucket count the file functions give their name spaces.
inline constexpr std::uint16_t kNamespaceBuckets = 57;
// The bucket count of a quoted-symbol table.
inline constexpr std::uint16_t kQuotedSymbolBuckets = 7;

// A new name space entered in the parent's children (when a parent is
// given); null when memory runs out (nothing left allocated, the parent
// unchanged).
Namespace *namespace_create(Context *context, Namespace *parent,
                            std::uint16_t bucket_count) noexcept;

// The atom for the text of `string`, which the name space takes over: when
// this name space or a parent already has an atom of that text (without
// regard to case), `string` is released and that atom given; otherwise
// `string` becomes the atom (value type Atom) of this name space. Null when
// memory runs out (then `string` has been released too) or on missing
// arguments (then `string` is left alone).
String *namespace_intern(Context *context, Namespace *ns, String *string) noexcept;

// namespace_intern for a string whose text has just been looked for in this
// name space and its parents (namespace_find_atom) and not found: the
// string is stored as this name space's atom without searching again.
String *namespace_intern_unseen(Context *context, Namespace *ns, String *string) noexcept;
// The same with the text's hash (string_hash_value of the string) and its
// length given.
String *namespace_intern_unseen(Context *context, Namespace *ns, String *string, std::uint32_t hash,
                                std::size_t length) noexcept;

// The atom for `text` in this name space or a parent, or null when there is
// none. Makes nothing.
String *namespace_find_atom(Context *context, Namespace *ns, const char *text) noexcept;
// The same for the `length` characters at `text` (none of them zero), with
// their hash (text_fold_hash) given. The atoms this name space keeps at
// hand are asked inline, the tables through namespace_find_atom_stored.
inline String *namespace_find_atom(Context *context, Namespace *ns, const char *text,
                                   std::size_t length, std::uint32_t hash) noexcept;
String *namespace_find_atom_stored(Context *context, Namespace *ns, const char *text,
                                   std::size_t length, std::uint32_t hash) noexcept;

// The atom for the `length` characters at `text` (none of them zero), with
// their hash (text_fold_hash) given: the one namespace_find_atom finds, or
// else a new one made of them here, as namespace_intern_unseen makes it.
// Null when memory runs out or on missing arguments. The atoms this name
// space keeps at hand are asked inline, the rest through
// namespace_intern_text_stored.
inline String *namespace_intern_text(Context *context, Namespace *ns, const char *text,
                                     std::size_t length, std::uint32_t hash) noexcept;
String *namespace_intern_text_stored(Context *context, Namespace *ns, const char *text,
                                     std::size_t length, std::uint32_t hash) noexcept;

// The value bound to `atom` in this name space or the nearest parent that
// binds it; null when none does.
Value namespace_lookup(Context *context, Namespace *ns, String *atom) noexcept;

// True when `atom` is bound in this name space or a parent.
bool namespace_is_bound(Context *context, Namespace *ns, String *atom) noexcept;

// Makes the name space own `value` (namespace_own), then binds `atom` to it
// here, replacing an earlier binding of the same atom here (the earlier
// value stays owned). False when memory runs out: nothing changed, the value
// still belongs to the caller.
bool namespace_bind(Context *context, Namespace *ns, String *atom, Value value) noexcept;

// Adds `value` to the owned values unless this name space or a parent owns it
// already. The special values are never owned (true, nothing to do). False
// when memory runs out (nothing changed).
bool namespace_own(Context *context, Namespace *ns, Value value) noexcept;

// True when this name space or a parent owns `value`.
bool namespace_owns(Context *context, Namespace *ns, Value value) noexcept;

// Iterates over the values bound in this name space (not its parents), in
// the order first bound; null values are skipped. After the last it gives
// null and rewinds.
void namespace_rewind(Context *context, Namespace *ns) noexcept;
Value namespace_next(Context *context, Namespace *ns) noexcept;

// The same giving atom and value of each binding; false after the last.
bool namespace_next_binding(Context *context, Namespace *ns, String **atom, Value *value) noexcept;

// Releases the name space: unless closed already, its bindings table (keys
// and values untouched), its atom table (calling `atom_release` on every
// atom), its owned values (calling `owned_release` on each) and its entry in
// the parent's children; then the record. Children are not released; those
// still alive no longer have a parent. Files pass string_release_value and
// value_release.
void namespace_release(Context *context, Namespace *ns, ReleaseFn atom_release,
                       ReleaseFn owned_release) noexcept;

// The atom of the text among the atoms the name space found or made
// lately, or null.
inline String *namespace_recent_atom(Context *context, Namespace *ns, const char *text,
                                     std::size_t length, std::uint32_t hash) noexcept {
  if (context == nullptr || ns == nullptr || text == nullptr) return nullptr;
  const RecentAtom &recent = ns->recent[hash % kRecentAtoms];
  if (recent.atom != nullptr && recent.hash == hash &&
      atom_text_equals(recent.atom, text, length)) {
    return recent.atom;
  }
  return nullptr;
}

inline String *namespace_find_atom(Context *context, Namespace *ns, const char *text,
                                   std::size_t length, std::uint32_t hash) noexcept {
  if (String *atom = namespace_recent_atom(context, ns, text, length, hash)) return atom;
  return namespace_find_atom_stored(context, ns, text, length, hash);
}

inline String *namespace_intern_text(Context *context, Namespace *ns, const char *text,
                                     std::size_t length, std::uint32_t hash) noexcept {
  if (String *atom = namespace_recent_atom(context, ns, text, length, hash)) return atom;
  return namespace_intern_text_stored(context, ns, text, length, hash);
}

}  // namespace dadoz
