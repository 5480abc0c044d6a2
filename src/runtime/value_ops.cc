#include "runtime/value_ops.h"

#include "runtime/number.h"
#include "runtime/string_value.h"

namespace dadoz {
namespace {

// The record families' hooks, by value type. Set once by each family; the
// library has no threads.
struct ValueOps {
  ValueReleaseFn release;
  ValueNameFn name;
};
ValueOps g_ops[kValueTypeCount];

bool is_family_type(ValueType type) noexcept {
  switch (type) {
    case ValueType::VolumeMap:
    case ValueType::Group:
    case ValueType::Product:
    case ValueType::Registry:
      return true;
    default:
      return false;
  }
}

}  // namespace

void value_ops_register(ValueType type, ValueReleaseFn release, ValueNameFn name) noexcept {
  const auto index = static_cast<unsigned>(type);
  if (index >= kValueTypeCount) return;
  g_ops[index] = ValueOps{release, name};
}

void value_release(Context *context, Value value) noexcept {
  if (context == nullptr || is_special(value)) return;
  const ValueType type = type_of(value);
  Value inner = unbox(value);
  if (is_special(inner)) return;
  switch (type) {
    case ValueType::Number:
      number_release(context, static_cast<Number *>(inner));
      return;
    case ValueType::String:
      string_release(context, static_cast<String *>(inner));
      return;
    case ValueType::List:
      cell_release(context, inner);  // this one cell only
      return;
    default:
      break;
  }
  if (is_family_type(type)) {
    const ValueOps &ops = g_ops[static_cast<unsigned>(type)];
    if (ops.release != nullptr) ops.release(context, inner);
  }
}

const char *value_name(Context *context, Value value) noexcept {
  if (context == nullptr || is_special(value)) return nullptr;
  const ValueType type = type_of(value);
  Value inner = unbox(value);
  if (is_special(inner)) return nullptr;
  const ValueOps &ops = g_ops[static_cast<unsigned>(type)];
  return ops.name != nullptr ? ops.name(context, inner) : nullptr;
}

}  // namespace dadoz
