#include "runtime/cell.h"

#include "runtime/alloc.h"

namespace dadoz {
namespace {

// The block starts 8 bytes before the payload so the payload stays aligned
// to 8.
constexpr std::size_t kCellPrefix = kCellPrefixSize;

const char *const kTypeNames[kValueTypeCount] = {
    "VOID",     "FAILURE", "BOOLEAN", "ATOM",  "NUMBER",  "VOLUMEMAP", "STRING",
    "OPTIONAL", "ANY",     "SIGNAL",  "GROUP", "PRODUCT", "REGISTRY",  "LIST"};

}  // namespace

const char *value_type_name(ValueType type) noexcept {
  const auto index = static_cast<unsigned>(type);
  return index < kValueTypeCount ? kTypeNames[index] : "";
}

void *cell_alloc(Context *context, std::uint16_t payload_size, const char *tag) noexcept {
  (void)tag;
  if (context == nullptr) return nullptr;
  auto *block = static_cast<unsigned char *>(mem_calloc(kCellPrefix + payload_size));
  if (block == nullptr) return nullptr;
  return block + kCellPrefix;
}

void cell_release(Context *context, Value value) noexcept {
  (void)context;
  if (is_special(value)) return;
  mem_free(static_cast<unsigned char *>(value) - kCellPrefix);
}

ValueType type_of(Value value) noexcept {
  if (is_special(value)) return ValueType::Void;
  return static_cast<ValueType>(cell_header(value) & kHeaderTypeMask);
}

TokenKind token_kind_of(Value value) noexcept {
  if (is_special(value)) return TokenKind::None;
  return static_cast<TokenKind>((cell_header(value) & kHeaderKindMask) >> kHeaderKindShift);
}

bool is_boxed(Value value) noexcept {
  return !is_special(value) && (cell_header(value) & kHeaderBoxed) != 0;
}

Value unbox(Value value) noexcept {
  return is_boxed(value) ? *static_cast<Value *>(value) : value;
}

}  // namespace dadoz
