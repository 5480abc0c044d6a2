// Singly linked lists (tag "list").
//
// A list is the address of its first cell and always ends in an end cell, a
// cell whose head is null (its tail is null too); the empty list is an end
// cell alone. Elements are never null. List cells carry the value type List.
//
// Every operation gives nothing (null, false, 0) and does nothing when the
// context or the list is missing. When memory for a new cell runs out the
// operation gives null and the list is unchanged.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct ListCell {
  Value head;      // the element; null in the end cell
  ListCell *tail;  // the next cell; null in the end cell
};

// Tests given to the list operations.
// True when `element` matches `key`.
using ListMatchFn = bool (*)(Context *context, Value key, Value element);
// True when `element` goes after `new_element` (the new one is put before it).
using ListAfterFn = bool (*)(Context *context, Value element, Value new_element);

// Matches by identity (the same value).
bool list_match_identity(Context *context, Value key, Value element) noexcept;

// A new end cell (the empty list).
inline ListCell *list_new(Context *context) noexcept;

// A new cell with `element` as head and `list` as tail. Null for a null
// element.
inline ListCell *list_cons(Context *context, Value element, ListCell *list) noexcept;

// True for a missing cell or an end cell.
inline bool list_is_end(Context *context, const ListCell *cell) noexcept;

// The element; null at the end.
Value list_head(Context *context, const ListCell *cell) noexcept;

// The next cell; at the end, the end cell itself.
ListCell *list_tail(Context *context, ListCell *cell) noexcept;

// Replaces the element of a cell that is not the end (a null element is
// refused); false when nothing was done.
bool list_set_head(Context *context, Value element, ListCell *cell) noexcept;

// Puts `element` at the end, keeping the first cell (the end cell is filled
// and gets a new end cell). Gives the new end cell; null (list unchanged)
// when memory runs out or the element is null.
ListCell *list_append(Context *context, Value element, ListCell *list) noexcept;

// Inserts `element` before the first element for which `goes_after(element
// in list, new element)` is true, or at the end. Gives the list: a new first
// cell when the element goes in front, otherwise `list` itself. Null when
// memory runs out (list unchanged).
ListCell *list_insert_ordered(Context *context, Value element, ListCell *list,
                              ListAfterFn goes_after) noexcept;

// The first cell whose element matches `key`; null when none does.
ListCell *list_find(Context *context, Value key, ListCell *list, ListMatchFn match) noexcept;

// Removes every element that matches `key`, calling `release` (if any) on
// each. The following element moves up into the cell of the removed one, so
// the first cell stays the first cell; with `free_cells` the cell thus left
// over is released. Gives the number of elements removed (saturating at
// 65535).
std::uint16_t list_remove(Context *context, Value key, ListCell *list, bool free_cells,
                          ListMatchFn match, ReleaseFn release) noexcept;

// Number of elements; saturates at 65535 for longer lists.
std::uint16_t list_length(Context *context, const ListCell *list) noexcept;

// With `whole`: every cell of the list including the end cell, calling
// `release` (if any) on every element. Without: only the first cell and its
// element.
void list_release(Context *context, ListCell *list, bool whole, ReleaseFn release) noexcept;

// --- Inline definitions ------------------------------------------------------

inline ListCell *list_new(Context *context) noexcept {
  auto *cell = static_cast<ListCell *>(cell_alloc(context, sizeof(ListCell), "list"));
  if (cell == nullptr) return nullptr;
  cell->head = nullptr;
  cell->tail = nullptr;
  cell_header(cell) = static_cast<std::uint32_t>(ValueType::List);
  return cell;
}

inline ListCell *list_cons(Context *context, Value element, ListCell *list) noexcept {
  if (context == nullptr || list == nullptr || element == nullptr) return nullptr;
  ListCell *cell = list_new(context);
  if (cell == nullptr) return nullptr;
  cell->head = element;
  cell->tail = list;
  return cell;
}

inline bool list_is_end(Context *context, const ListCell *cell) noexcept {
  (void)context;
  return cell == nullptr || cell->head == nullptr;
}

}  // namespace dadoz
