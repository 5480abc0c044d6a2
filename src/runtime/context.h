// The runtime context: the one context of a set-up of the library, first
// argument of every runtime operation. It owns the boxes.
//
// Boxes: giving a type or a token kind to a special value (or with the
// force-box flag, to any value) makes a box, a two-word cell holding the
// value. There is at most one box per slot (type or token kind) and value;
// every caller that boxes the same value under the same type or kind gets the
// same box. Boxes live until the context is released.
#pragma once

#include <cstddef>

#include "runtime/cell.h"

namespace dadoz {

// A new context with no boxes, or null when memory runs out.
Context *context_create();

// Releases every box of the context, then the context. Null does nothing.
void context_release(Context *context);

// The value carrying `type`. A special value, or any value with
// `force_box`, gets the shared box for (type, value); a cell gets the type
// written into its own header (token kind and boxed bit kept) and is
// returned itself. Null when a new box is needed and memory runs out (or the
// context is missing).
inline Value give_type(Context *context, ValueType type, Value value, bool force_box) noexcept;

// The value carrying the token kind `kind`, as give_type does for types: the
// shared box for (kind, value), or the cell itself with the kind in its header
// (type kept).
Value give_token_kind(Context *context, TokenKind kind, Value value, bool force_box) noexcept;

// The number of boxes the context holds (for tests and statistics).
std::size_t context_box_count(const Context *context) noexcept;

namespace context_detail {
// The shared box of `value` under the type `bits`.
Value type_box(Context *context, std::uint32_t bits, Value value) noexcept;
}  // namespace context_detail

inline Value give_type(Context *context, ValueType type, Value value, bool force_box) noexcept {
  if (context == nullptr) return nullptr;
  const auto bits = static_cast<std::uint32_t>(type) & kHeaderTypeMask;
  if (force_box || is_special(value)) return context_detail::type_box(context, bits, value);
  // A box keeps its boxed bit: clearing it would make its payload read as
  // the value itself.
  std::uint32_t &header = cell_header(value);
  header = (header & (kHeaderKindMask | kHeaderBoxed)) | bits;
  return value;
}

}  // namespace dadoz
