// What the product and registry functions share behind their exported
// entry points: the error plumbing, the list of names, the opening message
// and the getters and setters of one record's fields.
//
// A family describes each field it gets and sets by a RecordField: which
// member of its record holds the value, of which kind, and what a get of
// the field reports when it is absent. record_field_get() and
// record_field_set() do the rest, the same for every family.
#pragma once

#include <cstdint>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/message_context.h"
#include "products/record_file.h"

namespace dadoz {

struct Number;
struct String;

inline void clear_err(char **err) {
  if (err != nullptr) *err = nullptr;
}

// Sets the error text of `message` and gives `code`.
inline std::int32_t record_fail(std::int32_t message, std::int32_t code, char **err) {
  set_error_text(message, err);
  return code;
}

// Runs an exported function's body; an allocation failure escaping it is
// reported as no memory.
template <class Body>
std::int32_t record_call(char **err, Body &&body) noexcept {
  constexpr std::int32_t kNoCode = -1;
  clear_err(err);
  const std::int32_t code = guarded(kNoCode, kNoCode, body);
  if (code == kNoCode) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  return code;
}

// The message of a failed record_file_open(): `cannot_open` for a file that
// cannot be opened; 0 for ok.
std::int32_t record_open_message(RecordFileOpen result, std::int32_t cannot_open) noexcept;

// A number from the caller's text: true with *out the number or null
// (absent: the text is not a number); false when memory runs out.
bool record_number_from_text(Context *context, const char *text, Number **out);

// The atom of `text` in the file's name space; null when memory runs out.
String *record_atom(Context *context, RecordFile *file, const char *text);

// Hands a copy of `text` to the caller (freed at once when `out` is null).
std::int32_t record_give_copy(const char *text, char **out, char **err);

// Hands the caller copies of the names of the items for which `listed`
// holds (every item when it is null), in file order. On failure *names is
// null and *count 0.
std::int32_t record_list_names(const RecordList &items, bool (*listed)(const char *name),
                               char ***names, std::uint16_t *count, char **err);

enum class FieldKind : std::uint8_t {
  number,  // a number, given and taken as decimal text
  text,    // a string of the record's own
  atom,    // an atom of the file's name space
  flag,    // TRUE or FALSE
};

// One field of a record of type Record.
template <class Record>
struct RecordField {
  FieldKind kind;
  Number *Record::*number;
  String *Record::*string;  // text and atom fields
  bool Record::*flag;
  std::int32_t absent_message;  // what a get of an absent field reports
  std::int32_t absent_code;
};

template <class Record>
constexpr RecordField<Record> number_field(Number *Record::*member, std::int32_t absent_message,
                                           std::int32_t absent_code) {
  return {FieldKind::number, member, nullptr, nullptr, absent_message, absent_code};
}

template <class Record>
constexpr RecordField<Record> text_field(String *Record::*member, std::int32_t absent_message,
                                         std::int32_t absent_code) {
  return {FieldKind::text, nullptr, member, nullptr, absent_message, absent_code};
}

template <class Record>
constexpr RecordField<Record> atom_field(String *Record::*member, std::int32_t absent_message,
                                         std::int32_t absent_code) {
  return {FieldKind::atom, nullptr, member, nullptr, absent_message, absent_code};
}

template <class Record>
constexpr RecordField<Record> flag_field(bool Record::*member) {
  return {FieldKind::flag, nullptr, nullptr, member, 0, DADOZ_OK};
}

// A field of one record: where its value is held.
struct FieldSlot {
  FieldKind kind;
  Number **number;
  String **string;
  bool *flag;
  std::int32_t absent_message;
  std::int32_t absent_code;
};

template <class Record>
FieldSlot field_slot(Record *record, const RecordField<Record> &field) noexcept {
  return {field.kind,
          field.number == nullptr ? nullptr : &(record->*field.number),
          field.string == nullptr ? nullptr : &(record->*field.string),
          field.flag == nullptr ? nullptr : &(record->*field.flag),
          field.absent_message,
          field.absent_code};
}

// Hands the caller the field's value as text: a copy of it, or the field's
// absent code with *out null.
std::int32_t record_field_get(Context *context, const FieldSlot &slot, char **out, char **err);

// Sets the field from the caller's text (null or a text that is not a
// number leaves a number field absent; a flag is set by "TRUE" in any
// letter case) and marks the file modified.
std::int32_t record_field_set(Context *context, RecordFile *file, const FieldSlot &slot,
                              const char *text, char **err);

}  // namespace dadoz
