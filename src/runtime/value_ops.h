// Releasing a value by its value type, and the record families' hooks.
//
// Numbers, strings and list cells are released here; the records of the file
// families (volume maps, groups, products, registry entries) register their
// release and their name once (value_ops_register, idempotent) before they
// make records. A type with no registered release releases nothing.
#pragma once

#include "runtime/cell.h"

namespace dadoz {

using ValueReleaseFn = ReleaseFn;
// The record's name as text (owned by the record), or null.
using ValueNameFn = const char *(*)(Context *context, Value value);

// Registers the release and the name of a record type. Either may be null.
// Registering again replaces the earlier functions.
void value_ops_register(ValueType type, ValueReleaseFn release, ValueNameFn name) noexcept;

// Releases a value according to the value type in its header (a box: the
// box's type, applied to the boxed value): Number -> number_release, String
// -> string_release, List -> that one list cell only, the family types -> the
// registered release; Void, Failure, Boolean, Atom, Optional, Any, Signal ->
// nothing. Special values and null do nothing. This is the owned-value
// release of every file's name space.
void value_release(Context *context, Value value) noexcept;

// The name of a record by its registered name function; null for other
// values or an unregistered type.
const char *value_name(Context *context, Value value) noexcept;

}  // namespace dadoz
