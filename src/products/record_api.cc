/*
 * Converts the fields of a record to text for a caller and back, and hands out copies of item
 * names. A FieldSlot says where a value sits and of which kind, and the get and set functions
 * branch on that kind without knowing the record's type. Text going out is a copy the caller owns.
 * For text coming in, the new number, string or atom is made before the old value is replaced, so
 * running out of memory leaves the old value in place.
 */
#include "products/record_api.h"

#include "runtime/alloc.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/text.h"

namespace dadoz {

// 0 stands for no message, so a caller can use the result directly as its failure test.
std::int32_t record_open_message(RecordFileOpen result, std::int32_t cannot_open) noexcept {
  switch (result) {
    case RecordFileOpen::ok:
      break;
    case RecordFileOpen::cannot_open:
      return cannot_open;
    case RecordFileOpen::no_memory:
      return DADOZ_MSG_NOMEM;
    case RecordFileOpen::no_status:
      return DADOZ_MSG_FILE_STATUS;
  }
  return 0;
}

// Keeps an absent number apart from a lack of memory: null gives true with *out null, "42" gives
// true with a number, and false means the number could not be allocated.
bool record_number_from_text(Context *context, const char *text, Number **out) {
  std::uint32_t value = 0;
  *out = nullptr;
  if (text == nullptr || !number_parse(text, &value)) return true;
  *out = number_new(context, value);
  return *out != nullptr;
}

String *record_atom(Context *context, RecordFile *file, const char *text) {
  String *string = string_new(context, text);
  if (string == nullptr) return nullptr;
  // Interning can give back an atom already held for the same text, so callers must use this
  // result, which the name space owns.
  return namespace_intern(context, file->names, string);
}

std::int32_t record_give_copy(const char *text, char **out, char **err) {
  char *copy = text_duplicate(text);
  if (copy == nullptr) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (out != nullptr)
    *out = copy;
  else
    mem_free(copy);
  return DADOZ_OK;
}

std::int32_t record_list_names(const RecordList &items, bool (*listed)(const char *name),
                               char ***names, std::uint16_t *count, char **err) {
  if (names != nullptr) *names = nullptr;
  if (count != nullptr) *count = 0;
  if (items.count() == 0) return DADOZ_OK;
  // One walk: the array has room for every item, and the names left out by
  // `listed` leave its end unused.
  auto **array = static_cast<char **>(mem_calloc(items.count() * sizeof(char *)));
  if (array == nullptr) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  std::uint16_t filled = 0;
  for (RecordNode *node = items.first(); node != nullptr; node = node->next) {
    // A name left out does not advance `filled`, so the copies stay contiguous: of 5 items with 2
    // left out, slots 0 to 2 are used and the count is 3.
    if (listed != nullptr && !listed(node->name)) continue;
    array[filled] = text_duplicate(node->name);
    if (array[filled] == nullptr) {
      // `filled` does not yet count the failed slot, so just the earlier copies and the array are
      // freed.
      text_split_free(array, filled);
      return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    }
    ++filled;
  }
  if (filled == 0 || names == nullptr) {
    text_split_free(array, filled);
  } else {
    *names = array;
  }
  if (count != nullptr) *count = filled;
  return DADOZ_OK;
}

std::int32_t record_field_get(Context *context, const FieldSlot &slot, char **out, char **err) {
  char digits[kNumberTextSize];
  const char *text = nullptr;
  switch (slot.kind) {
    case FieldKind::number:
      if (*slot.number != nullptr) {
        number_to_text(*slot.number, digits);
        text = digits;
      }
      break;
    case FieldKind::text:
    case FieldKind::atom:
      text = string_text(context, *slot.string);
      break;
    case FieldKind::flag:
      text = *slot.flag ? "TRUE" : "FALSE";
      break;
  }
  if (text == nullptr) {
    if (out != nullptr) *out = nullptr;
    return record_fail(slot.absent_message, slot.absent_code, err);
  }
  return record_give_copy(text, out, err);
}

std::int32_t record_field_set(Context *context, RecordFile *file, const FieldSlot &slot,
                              const char *text, char **err) {
  file->modified = 1;
  switch (slot.kind) {
    case FieldKind::number: {
      Number *number = nullptr;
      if (!record_number_from_text(context, text, &number)) {
        return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
      }
      number_release(context, *slot.number);
      *slot.number = number;
      break;
    }
    case FieldKind::atom: {
      String *atom = nullptr;
      // Null text makes the field absent; a null atom is a failure only when there was text to
      // intern.
      if (text != nullptr && (atom = record_atom(context, file, text)) == nullptr) {
        return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
      }
      *slot.string = atom;  // atoms belong to the name space
      break;
    }
    case FieldKind::text: {
      String *string = string_new(context, text);
      if (string == nullptr) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
      string_release(context, *slot.string);
      *slot.string = string;
      break;
    }
    case FieldKind::flag:
      *slot.flag = text != nullptr && text_equal_nocase(text, "TRUE");
      break;
  }
  return DADOZ_OK;
}

}  // namespace dadoz
