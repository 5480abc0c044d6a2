#include "maps/volume_map.h"

#include <cstring>
#include <string>

#include "runtime/context.h"
#include "runtime/text.h"
#include "runtime/value_ops.h"

namespace dadoz {
namespace {

void entry_release(Context *context, VolumeMapEntry *entry) {
  if (entry == nullptr) return;
  string_release(context, entry->volume);
  number_release(context, entry->size);
  cell_release(context, entry);
}

void entry_release_value(Context *context, Value entry) {
  entry_release(context, static_cast<VolumeMapEntry *>(entry));
}

VolumeMapEntry *entry_new(Context *context, const char *volume, std::size_t length, Number *size) {
  auto *entry = static_cast<VolumeMapEntry *>(
      cell_alloc(context, sizeof(VolumeMapEntry), "volume map list element"));
  if (entry == nullptr) return nullptr;
  entry->volume = string_new_length(context, volume, length);
  entry->size = size;
  entry->volume_length = length;
  if (entry->volume == nullptr) {
    cell_release(context, entry);
    return nullptr;
  }
  return entry;
}

}  // namespace

VolumeMap *volume_map_create(Context *context) noexcept {
  auto *map = static_cast<VolumeMap *>(cell_alloc(context, sizeof(VolumeMap), "Volume Map"));
  if (map == nullptr) return nullptr;
  map->total = 0;
  map->last = nullptr;
  map->entries = list_new(context);
  if (map->entries == nullptr) {
    cell_release(context, map);
    return nullptr;
  }
  give_type(context, ValueType::VolumeMap, map, false);
  return map;
}

std::int32_t volume_map_add(Context *context, const char *destination, const Number *size,
                            VolumeMap *map) noexcept {
  return volume_map_add(context, destination, destination == nullptr ? 0 : std::strlen(destination),
                        size, map);
}

std::int32_t volume_map_add(Context *context, const char *destination, std::size_t length,
                            const Number *size, VolumeMap *map) noexcept {
  if (map == nullptr || size == nullptr || size->value == 0) return 0;
  // The volume: the text up to the first ":" and a backslash (made here),
  // or the whole destination without one (used where it lies).
  char local[256];
  std::string spilled;
  const char *volume = destination == nullptr ? "" : destination;
  const auto *colon =
      length == 0 ? nullptr : static_cast<const char *>(std::memchr(destination, ':', length));
  if (colon != nullptr) {
    length = static_cast<std::size_t>(colon - destination) + 2;
    char *made = local;
    if (length > sizeof local) {
      try {
        spilled.resize(length);
      } catch (...) {
        return 5;
      }
      made = spilled.data();
    }
    std::memcpy(made, destination, length - 1);
    made[length - 1] = '\\';
    volume = made;
  }
  // The entry of an equal volume, or the place a new entry goes: before the
  // first entry whose volume sorts after it. Destinations mostly come in
  // ascending order, so the last entry is asked first; only a volume that
  // sorts before it walks the list, up to the first entry not before it.
  ListCell *found = nullptr;
  ListCell *before = nullptr;    // the cell the new entry goes in front of
  ListCell *previous = nullptr;  // the cell ahead of `before`
  ListCell *last = nullptr;
  const auto order_of = [&](const ListCell *cell) {
    const auto *entry = static_cast<const VolumeMapEntry *>(cell->head);
    return text_compare_nocase(entry->volume->text, entry->volume_length, volume, length);
  };
  const int last_order = map->last == nullptr ? 1 : order_of(map->last);
  if (last_order == 0) {
    found = map->last;
  } else if (last_order < 0) {
    last = map->last;
  } else {
    for (ListCell *cell = map->entries; !list_is_end(context, cell); cell = cell->tail) {
      const int order = order_of(cell);
      if (order == 0) {
        found = cell;
        break;
      }
      if (order > 0) {
        before = cell;
        previous = last;
        break;
      }
      last = cell;
    }
  }
  if (found == nullptr) {
    Number *copy = number_new(context, size->value);
    if (copy == nullptr) return 5;
    VolumeMapEntry *entry = entry_new(context, volume, length, copy);
    if (entry == nullptr) {
      number_release(context, copy);
      return 5;
    }
    // Without a later volume the entry goes last, in front of the end cell.
    const bool goes_last = before == nullptr;
    if (goes_last) {
      previous = last;
      before = last == nullptr ? map->entries : last->tail;
    }
    ListCell *inserted = list_cons(context, entry, before);
    if (inserted == nullptr) {
      entry_release(context, entry);
      return 5;
    }
    if (previous == nullptr) {
      map->entries = inserted;
    } else {
      previous->tail = inserted;
    }
    if (goes_last) map->last = inserted;
  } else {
    // The entry takes the sum, and this destination's spelling of the
    // volume; both are made before the entry changes.
    auto *entry = static_cast<VolumeMapEntry *>(found->head);
    // number_add gives null both for a sum beyond 32 bits and for no memory;
    // only the first makes the size absent.
    Number *sum = nullptr;
    if (entry->size != nullptr &&
        static_cast<std::uint64_t>(entry->size->value) + size->value <= UINT32_MAX) {
      sum = number_add(context, entry->size, size);
      if (sum == nullptr) return 5;
    }
    String *spelling = nullptr;
    if (std::memcmp(entry->volume->text, volume, length) != 0) {
      spelling = string_new_length(context, volume, length);
      if (spelling == nullptr) {
        number_release(context, sum);
        return 5;
      }
      string_release(context, entry->volume);
      entry->volume = spelling;
    }
    number_release(context, entry->size);
    entry->size = sum;
  }
  map->total += size->value;
  return 0;
}

void volume_map_release(Context *context, VolumeMap *map) noexcept {
  if (map == nullptr) return;
  list_release(context, map->entries, true, entry_release_value);
  cell_release(context, map);
}

void volume_map_release_value(Context *context, Value map) noexcept {
  volume_map_release(context, static_cast<VolumeMap *>(map));
}

}  // namespace dadoz
