/*
 * Interns names as shared atoms, binds values to them and records which values have to be
 * released, in name spaces nested through parent links. Searches start at the given name space and
 * go outwards, and the nearest hit wins. An equal atom found on the way is reused, which lets
 * bindings be found by the atom's address instead of its text. Values are released through the
 * `owned` table, not through the bindings. The recent atoms and the last lookup are cached in
 * front of the tables, so a change to the bindings must reset the lookup cache.
 */
#include "runtime/namespace.h"

#include <cstring>

#include "runtime/context.h"
#include "runtime/text.h"

namespace dadoz {

namespace {

// Bindings get no release function because their values are also entered in `owned`: a value bound
// to two atoms would otherwise be released once for each of them.
void release_tables(Context *context, Namespace *ns, ReleaseFn atom_release,
                    ReleaseFn owned_release) noexcept {
  symtab_release(context, ns->bindings, nullptr);
  symtab_release(context, ns->atoms, atom_release);
  symtab_release(context, ns->owned, owned_release);
  ns->bindings = ns->atoms = ns->owned = nullptr;
}

}  // namespace

Namespace *namespace_create(Context *context, Namespace *parent,
                            std::uint16_t bucket_count) noexcept {
  if (context == nullptr) return nullptr;
  auto *ns = static_cast<Namespace *>(cell_alloc(context, sizeof(Namespace), "namespace"));
  if (ns == nullptr) return nullptr;
  *ns = Namespace{symtab_create(context, bucket_count),
                  symtab_create(context, bucket_count),
                  symtab_create(context, bucket_count),
                  parent,
                  list_new(context),
                  false};
  bool ok = ns->bindings != nullptr && ns->atoms != nullptr && ns->owned != nullptr &&
            ns->children != nullptr;
  // Entering the parent's list comes last, so a failure at any step leaves nothing to unlink from
  // the parent.
  if (ok && parent != nullptr) ok = list_append(context, ns, parent->children) != nullptr;
  if (!ok) {
    release_tables(context, ns, nullptr, nullptr);
    list_release(context, ns->children, true, nullptr);
    cell_release(context, ns);
    return nullptr;
  }
  return ns;
}

String *namespace_find_atom(Context *context, Namespace *ns, const char *text) noexcept {
  if (context == nullptr || text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  return namespace_find_atom(context, ns, text, length, text_fold_hash(text, length));
}

String *namespace_find_atom_stored(Context *context, Namespace *ns, const char *text,
                                   std::size_t length, std::uint32_t hash) noexcept {
  if (context == nullptr || text == nullptr) return nullptr;
  for (Namespace *p = ns; p != nullptr; p = p->parent) {
    // Each hash has one slot here, and a later atom with the same remainder takes it over. That
    // costs just a table search, since the hash and the text are both compared before a slot is
    // trusted.
    RecentAtom &recent = p->recent[hash % kRecentAtoms];
    // This name space's own were asked inline already.
    if (p != ns && recent.atom != nullptr && recent.hash == hash &&
        atom_text_equals(recent.atom, text, length)) {
      return recent.atom;
    }
    Value atom = symtab_find_text(context, p->atoms, hash, text, length, SymtabField::Value);
    if (atom != nullptr) {
      // The atom goes into the cache of the name space that holds it, not of the one where the
      // search began.
      recent = RecentAtom{static_cast<String *>(atom), hash};
      return recent.atom;
    }
  }
  return nullptr;
}

String *namespace_intern(Context *context, Namespace *ns, String *string) noexcept {
  if (context == nullptr || ns == nullptr || string == nullptr || ns->closed) return nullptr;
  const std::uint32_t hash = string_hash_value(string);
  for (Namespace *p = ns; p != nullptr; p = p->parent) {
    Value atom =
        symtab_find_hashed(context, p->atoms, string, hash, string_equal_value, SymtabField::Value);
    if (atom != nullptr) {
      // The caller must go on with the returned atom, because an equal string is released here.
      // The test spares a string that is itself the atom found.
      if (atom != string) string_release(context, string);
      return static_cast<String *>(atom);
    }
  }
  return namespace_intern_unseen(context, ns, string, hash, std::strlen(string->text));
}

String *namespace_intern_unseen(Context *context, Namespace *ns, String *string) noexcept {
  if (context == nullptr || ns == nullptr || string == nullptr || ns->closed) return nullptr;
  const std::size_t length = std::strlen(string->text);
  return namespace_intern_unseen(context, ns, string, text_fold_hash(string->text, length), length);
}

// The caller must already know that no equal atom exists in this name space or its parents, as the
// parents are not searched here. `hash` must be the one text searches use, or they would miss the
// atom.
String *namespace_intern_unseen(Context *context, Namespace *ns, String *string, std::uint32_t hash,
                                std::size_t length) noexcept {
  if (context == nullptr || ns == nullptr || string == nullptr || ns->closed) return nullptr;
  Value atom = symtab_add_hashed(context, ns->atoms, string, hash, string_release_value);
  if (atom == nullptr) return nullptr;  // no memory: the string has been released
  auto *made = static_cast<String *>(atom);
  // A string is a cell, so without force_box the type is written into its own header and the
  // pointer stays the same.
  give_type(context, ValueType::Atom, made, false);
  made->hash = hash;
  made->length = static_cast<std::uint32_t>(length);
  ns->recent[hash % kRecentAtoms] = RecentAtom{made, hash};
  return made;
}

String *namespace_intern_text_stored(Context *context, Namespace *ns, const char *text,
                                     std::size_t length, std::uint32_t hash) noexcept {
  if (context == nullptr || ns == nullptr || text == nullptr || ns->closed) return nullptr;
  if (ns->parent != nullptr) {
    // The parents have to be searched before anything is added; otherwise the same text could have
    // two atoms, and comparing atoms by address would fail.
    if (String *atom = namespace_find_atom_stored(context, ns, text, length, hash)) return atom;
    String *string = string_new_length(context, text, length);
    if (string == nullptr) return nullptr;
    return namespace_intern_unseen(context, ns, string, hash, length);
  }
  // Without parents one search of the table finds the atom or the place of
  // a new one.
  bool made = false;
  auto *atom =
      static_cast<String *>(symtab_intern_text(context, ns->atoms, hash, text, length, &made));
  if (atom == nullptr) return nullptr;
  // An atom that was already in the table has its type, hash and length from when it was made.
  if (made) {
    give_type(context, ValueType::Atom, atom, false);
    atom->hash = hash;
    atom->length = static_cast<std::uint32_t>(length);
  }
  ns->recent[hash % kRecentAtoms] = RecentAtom{atom, hash};
  return atom;
}

// Each name space remembers the last atom asked for and whether its own table binds it, misses
// included. With x bound only in the parent, the child caches a miss and the parent the value, so
// asking for x again searches no table.
Value namespace_lookup(Context *context, Namespace *ns, String *atom) noexcept {
  if (context == nullptr || atom == nullptr) return nullptr;
  for (Namespace *p = ns; p != nullptr; p = p->parent) {
    if (p->looked_up != atom) {
      // Cleared first so that the value of the atom asked for before cannot stay behind.
      p->looked_up_value = nullptr;
      p->looked_up_bound = symtab_lookup(context, p->bindings, atom, symtab_hash_identity,
                                         symtab_equal_identity, nullptr, &p->looked_up_value);
      p->looked_up = atom;
    }
    // The flag decides, not the value: a name bound to null here ends the walk and hides a binding
    // in a parent.
    if (p->looked_up_bound) return p->looked_up_value;
  }
  return nullptr;
}

bool namespace_is_bound(Context *context, Namespace *ns, String *atom) noexcept {
  if (context == nullptr || atom == nullptr) return false;
  for (Namespace *p = ns; p != nullptr; p = p->parent) {
    if (symtab_contains(context, p->bindings, atom, symtab_hash_identity, symtab_equal_identity)) {
      return true;
    }
  }
  return false;
}

// Looks through the parents too, so that a value one of them owns is not entered, and later
// released, a second time.
bool namespace_owns(Context *context, Namespace *ns, Value value) noexcept {
  if (context == nullptr || is_special(value)) return false;
  for (Namespace *p = ns; p != nullptr; p = p->parent) {
    if (symtab_contains(context, p->owned, value, symtab_hash_identity, symtab_equal_identity)) {
      return true;
    }
  }
  return false;
}

bool namespace_own(Context *context, Namespace *ns, Value value) noexcept {
  if (context == nullptr || ns == nullptr || ns->closed) return false;
  // Special values are not cells and need no owner, so they count as done, like a value that
  // already has one.
  if (is_special(value) || namespace_owns(context, ns, value)) return true;
  return symtab_put(context, ns->owned, value, nullptr, symtab_hash_identity, symtab_equal_identity,
                    nullptr);
}

// Ownership is recorded before the binding, so a bound cell always has an owner. Binding an atom
// again does not take its former value out of `owned`; that value stays until the name space is
// released.
bool namespace_bind(Context *context, Namespace *ns, String *atom, Value value) noexcept {
  if (context == nullptr || ns == nullptr || atom == nullptr || ns->closed) return false;
  const bool owned_before = is_special(value) || namespace_owns(context, ns, value);
  // namespace_own without asking again whether the value is owned.
  if (!owned_before && !symtab_put(context, ns->owned, value, nullptr, symtab_hash_identity,
                                   symtab_equal_identity, nullptr)) {
    return false;
  }
  // Forgets the cached lookup, which may hold the old value or a miss. Null can mark the cache as
  // empty because namespace_lookup refuses a null atom.
  ns->looked_up = nullptr;
  if (symtab_put(context, ns->bindings, atom, value, symtab_hash_identity, symtab_equal_identity,
                 nullptr)) {
    return true;
  }
  // No memory for the binding: the value goes back to the caller.
  if (!owned_before) {
    // Only an entry made by this call is taken back; a value owned before must keep its owner.
    symtab_remove(context, ns->owned, value, symtab_hash_identity, symtab_equal_identity);
  }
  return false;
}

// Starts a walk over this name space's own bindings, without those of its parents. The table keeps
// the position, so two walks over one name space at the same time would disturb each other.
void namespace_rewind(Context *context, Namespace *ns) noexcept {
  if (context == nullptr || ns == nullptr || ns->closed) return;
  symtab_rewind(context, ns->bindings);
}

// A null result may also be a binding whose value is null; namespace_next_binding reports the end
// separately.
Value namespace_next(Context *context, Namespace *ns) noexcept {
  if (context == nullptr || ns == nullptr || ns->closed) return nullptr;
  return symtab_next(context, ns->bindings, SymtabField::Value);
}

bool namespace_next_binding(Context *context, Namespace *ns, String **atom, Value *value) noexcept {
  if (context == nullptr || ns == nullptr || ns->closed) return false;
  Value key = nullptr;
  const bool more = symtab_next_entry(context, ns->bindings, &key, value);
  if (atom != nullptr) *atom = static_cast<String *>(key);
  return more;
}

void namespace_release(Context *context, Namespace *ns, ReleaseFn atom_release,
                       ReleaseFn owned_release) noexcept {
  if (context == nullptr || ns == nullptr) return;
  if (!ns->closed) {
    release_tables(context, ns, atom_release, owned_release);
    if (ns->parent != nullptr) {
      // Frees the list cell but passes no release function, since the element is this name space,
      // which is still in use below.
      list_remove(context, ns, ns->parent->children, true, list_match_identity, nullptr);
    }
    ns->closed = true;
  }
  // Children outliving this name space no longer see it as their parent.
  for (ListCell *cell = ns->children; !list_is_end(context, cell); cell = cell->tail) {
    // Without this, releasing the child later would reach into the children list of a parent that
    // is gone.
    static_cast<Namespace *>(cell->head)->parent = nullptr;
  }
  // Gives back the list cells only; the children themselves live on.
  list_release(context, ns->children, true, nullptr);
  cell_release(context, ns);
}

}  // namespace dadoz
