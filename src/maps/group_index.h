// Finds a map's groups by name without walking the group list.
//
// A lookup first tries the group the last one found and the group recorded
// after it (walks in file order ask for those), then the table. Once a walk
// in that order is seen, the memory of the next group (a load lays out each
// group's cells side by side, in file order) is fetched ahead, a part with
// each lookup; a group found through the table has its own memory fetched
// at once.
//
// The index maps a name, compared without regard to ASCII letter case, to the
// first group of the map that carries it; later groups of the same name (a
// file may hold several) stay reachable only through the group list, as they
// always were. Groups are never taken out of a map, so the index only grows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

struct Group;

class GroupIndex {
 public:
  GroupIndex() = default;
  GroupIndex(const GroupIndex &) = delete;
  GroupIndex &operator=(const GroupIndex &) = delete;
  ~GroupIndex();

  // Records `group` under `name` unless a group of an equal name is already
  // recorded. `name` must be the text of the group's name atom, which stays
  // as long as the index. False when memory runs out; the index is then
  // unchanged.
  bool add(const char *name, Group *group);
  // The same with the name's text_fold_hash given (an atom holds it).
  bool add(const char *name, std::uint32_t hash, Group *group);

  // Makes room so that the next add() cannot fail. False when memory runs
  // out.
  bool reserve_one();

  // Makes room for `count` groups in all, so that recording that many does
  // not grow the index step by step. False when memory runs out; the index
  // then holds the same groups and stays usable.
  bool reserve(std::size_t count);

  // The first group recorded under a name equal to `name`, or null.
  Group *find(const char *name) const;

  // Forgets every entry and gives the table back.
  void clear();

 private:
  // A slot holds the hash of the folded name and the number of the group
  // (its place in groups_, from 1; 0: the slot is free): eight slots to a
  // cache line. The name is compared through the group itself (its atom).
  struct Slot {
    std::uint32_t hash;
    std::uint32_t number;
  };
  // Grow the table to `capacity` slots (a power of two), or the group array
  // to `capacity` entries; 0 doubles them.
  bool grow_slots(std::size_t capacity = 0);
  bool grow_groups(std::size_t capacity = 0);
  // The group of `number` when its name equals `name`, else null.
  Group *named(std::size_t number, const char *name) const;

  Slot *slots_ = nullptr;
  std::size_t capacity_ = 0;  // a power of two, or 0
  std::size_t used_ = 0;
  // The groups recorded, in the order of add() (file order), from entry 1.
  Group **groups_ = nullptr;
  std::size_t groups_capacity_ = 0;
  // The number of the group the last find() gave (0: none). Callers mostly
  // ask for the same group again or for the one after it.
  mutable std::size_t last_ = 0;
  // The memory still to be fetched ahead (of the group after the one found
  // last), and the fetch of some of it (`all`: all of it).
  mutable std::uintptr_t fetch_from_ = 0;
  mutable std::uintptr_t fetch_to_ = 0;
  void fetch_on(bool all) const;
};

// True when the texts agree over their whole length with "A" to "Z" taken as
// "a" to "z" and no other folding.
bool same_name(const char *a, const char *b);

}  // namespace dadoz
