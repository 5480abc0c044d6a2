/*
 * Walks and changes singly linked lists whose end is marked by a cell with a null head, not by a
 * null pointer. The loops stop on that head, so a list handed in must still have its end cell.
 * Changes keep the first cell in place where they can: appending fills the old end cell, and
 * removing copies the next cell over the current one. An ordered insert in front is the case that
 * gives a new first cell, so its result must replace the caller's pointer.
 */
#include "runtime/list.h"

namespace dadoz {

bool list_match_identity(Context *context, Value key, Value element) noexcept {
  (void)context;
  return key == element;
}

Value list_head(Context *context, const ListCell *cell) noexcept {
  if (context == nullptr || cell == nullptr) return nullptr;
  return cell->head;
}

ListCell *list_tail(Context *context, ListCell *cell) noexcept {
  if (context == nullptr || cell == nullptr) return nullptr;
  return list_is_end(context, cell) ? cell : cell->tail;
}

bool list_set_head(Context *context, Value element, ListCell *cell) noexcept {
  // A null element would turn this cell into an end cell and cut off the rest. The element
  // replaced is not released here.
  if (context == nullptr || element == nullptr || list_is_end(context, cell)) return false;
  cell->head = element;
  return true;
}

namespace {

ListCell *end_of(ListCell *cell) noexcept {
  while (cell->head != nullptr) cell = cell->tail;
  return cell;
}

}  // namespace

ListCell *list_append(Context *context, Value element, ListCell *list) noexcept {
  if (context == nullptr || list == nullptr || element == nullptr) return nullptr;
  // Handing in the end cell that the last append returned makes this walk stop at once.
  ListCell *end = end_of(list);
  ListCell *new_end = list_new(context);
  if (new_end == nullptr) return nullptr;
  end->head = element;
  end->tail = new_end;
  return new_end;
}

ListCell *list_insert_ordered(Context *context, Value element, ListCell *list,
                              ListAfterFn goes_after) noexcept {
  if (context == nullptr || list == nullptr || element == nullptr) return nullptr;
  ListCell *previous = nullptr;
  ListCell *cell = list;
  // With a strict "greater than" as goes_after, 2 put into 1, 3 stops at 3, while another 3 passes
  // its equal and lands at the end. Without goes_after the walk runs to the end cell.
  while (cell->head != nullptr &&
         !(goes_after != nullptr && goes_after(context, cell->head, element))) {
    previous = cell;
    cell = cell->tail;
  }
  ListCell *inserted = list_cons(context, element, cell);
  if (inserted == nullptr) return nullptr;
  if (previous == nullptr) return inserted;
  previous->tail = inserted;
  return list;
}

ListCell *list_find(Context *context, Value key, ListCell *list, ListMatchFn match) noexcept {
  if (context == nullptr || list == nullptr) return nullptr;
  if (match == nullptr) match = list_match_identity;
  for (ListCell *cell = list; cell->head != nullptr; cell = cell->tail) {
    if (match(context, key, cell->head)) return cell;
  }
  return nullptr;
}

std::uint16_t list_remove(Context *context, Value key, ListCell *list, bool free_cells,
                          ListMatchFn match, ReleaseFn release) noexcept {
  if (context == nullptr || list == nullptr) return 0;
  if (match == nullptr) match = list_match_identity;
  std::uint16_t removed = 0;
  ListCell *cell = list;
  while (cell->head != nullptr) {
    if (!match(context, key, cell->head)) {
      cell = cell->tail;
      continue;
    }
    if (release != nullptr) release(context, cell->head);
    // The following element moves up into this cell.
    ListCell *next = cell->tail;
    // The loop stays on this cell, so the element moved up is tested next: removing a from a, a, b
    // leaves b in the first cell and gives 2. When `next` is the end cell, its two nulls make this
    // cell the new end.
    cell->head = next->head;
    cell->tail = next->tail;
    if (free_cells) cell_release(context, next);
    if (removed != UINT16_MAX) ++removed;
  }
  return removed;
}

std::uint16_t list_length(Context *context, const ListCell *list) noexcept {
  if (context == nullptr || list == nullptr) return 0;
  std::uint16_t length = 0;
  for (const ListCell *cell = list; cell->head != nullptr; cell = cell->tail) {
    if (length == UINT16_MAX) break;
    ++length;
  }
  return length;
}

void list_release(Context *context, ListCell *list, bool whole, ReleaseFn release) noexcept {
  if (context == nullptr || list == nullptr) return;
  ListCell *cell = list;
  while (cell != nullptr) {
    // Read before the cell is released; null ends the loop after one cell.
    ListCell *next = whole ? cell->tail : nullptr;
    if (release != nullptr && cell->head != nullptr) release(context, cell->head);
    cell_release(context, cell);
    cell = next;
  }
}

}  // namespace dadoz
