// The registry-file functions: load, list, insert, delete, get, set, save
// and release the entries of one registry of installed products through a
// handle.
#include <cstring>
#include <new>
#include <string>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "platform/settings.h"
#include "products/record_file.h"
#include "products/registry_entry.h"
#include "products/registry_file.h"
#include "runtime/alloc.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"
#include "syntax/writer.h"

// The registry handle ("rgs handle").
struct ekdx_registry {
  dadoz::RecordFile file;
  dadoz::ModeSource mode_source;  // given to every entry read from the file
};

namespace dadoz {
namespace {

constexpr std::int32_t kNoCode = -1;
// The longest full path of a registry file.
constexpr std::size_t kRegistryPathMax = 99;

void clear_err(char **err) {
  if (err != nullptr) *err = nullptr;
}

std::int32_t fail(std::int32_t message, std::int32_t code, char **err) {
  set_error_text(message, err);
  return code;
}

// Runs an exported function's body; an allocation failure escaping it is
// reported as no memory.
template <class Body>
std::int32_t registry_call(char **err, Body &&body) noexcept {
  clear_err(err);
  const std::int32_t code = guarded(kNoCode, kNoCode, body);
  if (code == kNoCode) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  return code;
}

RegistryEntry *entry_of(RecordNode *node) {
  return node == nullptr ? nullptr : static_cast<RegistryEntry *>(node->item);
}

void release_item(Context *context, void *item) {
  registry_entry_release(context, static_cast<RegistryEntry *>(item));
}

// --- References -----------------------------------------------------------

// The entries a list refers to lose one referrer per cell.
void drop_referrers(Context *context, ListCell *references) {
  for (ListCell *cell = references; cell != nullptr && !list_is_end(context, cell);
       cell = cell->tail) {
    if (!is_special(cell->head) && type_of(cell->head) == ValueType::Registry) {
      --static_cast<RegistryEntry *>(cell->head)->referrers;
    }
  }
}

// Replaces the entry's reference list by `references`, whose cells refer to
// entries of the file and have been counted already.
void replace_references(Context *context, RegistryEntry *entry, ListCell *references) {
  drop_referrers(context, entry->references);
  if (entry->references != nullptr) list_release(context, entry->references, true, nullptr);
  entry->references = references;
}

// Puts the entry named `name` (the last of that name) at the front of
// *list; a name of no entry is dropped. False when memory runs out.
bool push_reference(Context *context, RecordFile *file, const char *name, ListCell **list) {
  RegistryEntry *target = entry_of(file->items.find_last(name));
  if (target == nullptr) return true;
  ListCell *longer = list_cons(context, target, *list);
  if (longer == nullptr) return false;
  *list = longer;
  ++target->referrers;
  return true;
}

// The reference lists of the entries just read hold atoms, last written
// first; each becomes the list of the entries they name, in written order.
// Each name costs one look-up in the index. False when memory runs out.
bool resolve_references(Context *context, RecordFile *file) {
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    RegistryEntry *entry = entry_of(node);
    ListCell *resolved = list_new(context);
    if (resolved == nullptr) return false;
    for (ListCell *cell = entry->references; !list_is_end(context, cell); cell = cell->tail) {
      if (!push_reference(context, file, registry_reference_name(context, cell->head), &resolved)) {
        drop_referrers(context, resolved);
        list_release(context, resolved, true, nullptr);
        return false;
      }
    }
    list_release(context, entry->references, true, nullptr);
    entry->references = resolved;
  }
  return true;
}

// Removes every reference to `entry` from the file's reference lists.
void forget_references_to(Context *context, RecordFile *file, RegistryEntry *entry) {
  for (RecordNode *node = file->items.first(); node != nullptr && entry->referrers > 0;
       node = node->next) {
    ListCell *references = entry_of(node)->references;
    if (references == nullptr) continue;
    const std::uint16_t removed =
        list_remove(context, entry, references, true, list_match_identity, nullptr);
    entry->referrers -= removed < entry->referrers ? removed : entry->referrers;
  }
}

// --- Save -------------------------------------------------------------------

bool entries_writable(Context *context, RecordFile *file) {
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    if (!registry_entry_writable(context, entry_of(node))) return false;
  }
  return true;
}

std::int32_t entries_write(Context *context, RecordFile *file, OutputFile *output) {
  RegistryWidths widths = {};
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    RegistryWidths own;
    registry_entry_column_widths(context, entry_of(node), own);
    for (int i = 0; i < kRegistryColumns; ++i) {
      if (own[i] > widths[i]) widths[i] = own[i];
    }
  }
  if (std::int32_t code = write_newline(output)) return code;
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    if (std::int32_t code = registry_entry_write(context, output, entry_of(node), widths))
      return code;
    if (std::int32_t code = write_newline(output)) return code;
  }
  return 0;
}

constexpr RecordFileFormat kRegistryFormat{entries_writable, entries_write, DADOZ_FILE_CHANGED};

// --- Load -------------------------------------------------------------------

// A registry or client name names a file in one directory: no separator,
// no "..".
bool plain_name(const char *name) {
  return name != nullptr && std::strchr(name, '\\') == nullptr &&
         std::strchr(name, '/') == nullptr && std::strstr(name, "..") == nullptr;
}

bool ends_in_separator(const std::string &text) {
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

// directory\VEZIDIZ\name.RGS, or directory\CLIENTS\client.RGS; false for a
// name that is not plain or a path over 99 characters.
bool registry_path(const char *directory, const char *name, const char *client, std::string *path) {
  const bool for_client = client != nullptr && client[0] != '\0';
  const char *file = for_client ? client : name;
  if (!plain_name(name) || !plain_name(file)) return false;
  std::string result = directory == nullptr ? "" : directory;
  if (!result.empty() && !ends_in_separator(result)) result += '\\';
  result += for_client ? "CLIENTS\\" : "VEZIDIZ\\";
  result += file;
  result += ".RGS";
  if (result.size() > kRegistryPathMax) return false;
  *path = std::move(result);
  return true;
}

// Reads entries up to the end of the file or the first that does not fit.
void read_entries(Context *context, ekdx_registry *handle) {
  RecordFile &file = handle->file;
  for (;;) {
    RegistryReadStop stop = RegistryReadStop::none;
    RegistryEntry *entry = registry_entry_read(context, file.reader, handle->mode_source, &stop);
    if (entry == nullptr) {
      file.partial = stop != RegistryReadStop::end;
      return;
    }
    // A full list (the count is 16-bit) or no memory for the node ends the
    // load as a record that does not fit would.
    if (file.items.append(string_text(context, entry->name), entry) == nullptr) {
      registry_entry_release(context, entry);
      file.partial = true;
      // A token the entry gave back for the next record is not read again.
      token_release(context, token_next(context, file.reader));
      return;
    }
  }
}

void discard(Context *context, ekdx_registry *handle) {
  record_file_close(context, &handle->file, release_item);
  handle->~ekdx_registry();
  mem_free(handle);
}

ekdx_registry *load(const char *directory, const char *name, const char *client, char **err) {
  Context *context = library_context();
  registry_entry_register_type();
  std::string path;
  if (!registry_path(directory, name, client, &path)) {
    set_error_text(DADOZ_MSG_REGISTRY_FILE_OPEN, err);
    return nullptr;
  }
  ModeSource mode_source = 2u;
  if (client == nullptr || client[0] == '\0') mode_source = shared_home_configured() ? 1u : 0u;

  auto *handle = static_cast<ekdx_registry *>(mem_alloc(sizeof(ekdx_registry)));
  if (context == nullptr || handle == nullptr) {
    mem_free(handle);
    set_error_text(DADOZ_MSG_REGISTRY_HANDLE, err);
    return nullptr;
  }
  new (handle) ekdx_registry();
  handle->mode_source = mode_source;
  std::int32_t message = 0;
  switch (record_file_open(context, &handle->file, path.c_str())) {
    case RecordFileOpen::ok:
      break;
    case RecordFileOpen::cannot_open:
      message = DADOZ_MSG_REGISTRY_FILE_OPEN;
      break;
    case RecordFileOpen::no_memory:
      message = DADOZ_MSG_NOMEM;
      break;
    case RecordFileOpen::no_status:
      message = DADOZ_MSG_FILE_STATUS;
      break;
  }
  if (message == 0) {
    read_entries(context, handle);
    if (!resolve_references(context, &handle->file)) message = DADOZ_MSG_NOMEM;
  }
  if (message != 0) {
    discard(context, handle);
    set_error_text(message, err);
    return nullptr;
  }
  return handle;
}

// --- Names, insert, delete ----------------------------------------------------

std::int32_t list_names(ekdx_registry *handle, char ***names, std::uint16_t *count, char **err) {
  if (handle == nullptr) return fail(DADOZ_MSG_REGISTRY_HANDLE, DADOZ_REGISTRY_NULL_HANDLE, err);
  const RecordList &items = handle->file.items;
  if (names != nullptr) *names = nullptr;
  if (count != nullptr) *count = items.count();
  if (items.count() == 0) return DADOZ_OK;
  auto **array = static_cast<char **>(mem_calloc(items.count() * sizeof(char *)));
  if (array == nullptr) {
    if (count != nullptr) *count = 0;
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  std::uint16_t filled = 0;
  for (RecordNode *node = items.first(); node != nullptr; node = node->next) {
    array[filled] = text_duplicate(node->name);
    if (array[filled] == nullptr) {
      text_split_free(array, filled);
      if (count != nullptr) *count = 0;
      return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    }
    ++filled;
  }
  if (names != nullptr)
    *names = array;
  else
    text_split_free(array, filled);
  return DADOZ_OK;
}

// A number from the caller's text: true with *out the number or null
// (absent: the text is not a number); false when memory runs out.
bool number_field(Context *context, const char *text, Number **out) {
  std::uint32_t value = 0;
  *out = nullptr;
  if (text == nullptr || !number_parse(text, &value)) return true;
  *out = number_new(context, value);
  return *out != nullptr;
}

// The atom of `text` in the file's name space; null when memory runs out.
String *atom_of(Context *context, RecordFile *file, const char *text) {
  String *string = string_new(context, text);
  if (string == nullptr) return nullptr;
  return namespace_intern(context, file->names, string);
}

std::int32_t insert(ekdx_registry *handle, const char *name, const char *number_text,
                    const char *parent, const char *filename, const char *version,
                    const char *label, const char *size_text, const char *date_text,
                    const char *mode_text, char **err) {
  if (handle == nullptr) return fail(DADOZ_MSG_REGISTRY_HANDLE, DADOZ_REGISTRY_NULL_HANDLE, err);
  RecordFile &file = handle->file;
  if (file.items.find_first(name) != nullptr) {
    return fail(DADOZ_MSG_ITEM_EXISTS, DADOZ_REGISTRY_EXISTS, err);
  }
  // The count is 16-bit: a registry holds at most 65535 entries.
  if (file.items.full()) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);

  Context *context = library_context();
  ModeSource mode_source;
  std::uint32_t mode_value = 0;
  if (mode_text != nullptr && number_parse(mode_text, &mode_value)) mode_source = mode_value;

  String *name_atom = atom_of(context, &file, name == nullptr ? "" : name);
  String *parent_atom = parent == nullptr ? nullptr : atom_of(context, &file, parent);
  Number *number = nullptr;
  Number *size = nullptr;
  bool made = number_field(context, number_text, &number);
  made = number_field(context, size_text, &size) && made;
  // A text that is not a date gives an absent date (which the save refuses).
  std::int64_t seconds = 0;
  Date *date = nullptr;
  if (date_parse(date_text, &seconds)) {
    date = date_new(context, seconds);
    made = made && date != nullptr;
  }
  ListCell *references = list_new(context);
  String *strings[4] = {string_new(context, filename), string_new(context, version),
                        string_new(context, label), string_new(context, "")};
  made = made && name_atom != nullptr && (parent == nullptr || parent_atom != nullptr) &&
         references != nullptr;
  for (String *s : strings) made = made && s != nullptr;
  if (!made) {
    number_release(context, number);
    number_release(context, size);
    date_release(context, date);
    if (references != nullptr) list_release(context, references, true, nullptr);
    for (String *s : strings) string_release(context, s);
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  RegistryEntry *entry = registry_entry_create(context, name_atom, number, parent_atom, strings[0],
                                               strings[1], strings[2], size, date, references,
                                               false, false, strings[3], mode_source);
  if (entry == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (file.items.append(string_text(context, name_atom), entry) == nullptr) {
    registry_entry_release(context, entry);
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  file.modified = 1;
  return DADOZ_OK;
}

std::int32_t remove(ekdx_registry *handle, const char *name, char **err) {
  if (handle == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_REGISTRY_NULL_HANDLE, err);
  RecordFile &file = handle->file;
  RecordNode *node = file.items.find_first(name);
  if (node == nullptr) return fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  auto *entry = entry_of(node);
  forget_references_to(context, &file, entry);
  file.items.remove(node);
  replace_references(context, entry, nullptr);
  registry_entry_release(context, entry);
  file.modified = 1;
  return DADOZ_OK;
}

// --- Getters and setters ------------------------------------------------------

enum class Field : std::uint8_t {
  number,
  parent,
  version,
  label,
  filename,
  size,
  description,
  mode,
  visible,
  open
};

struct FieldAbsent {
  std::int32_t message;
  std::int32_t code;
};

FieldAbsent absent_of(Field field) {
  switch (field) {
    case Field::number:
      return {DADOZ_MSG_REGISTRY_NUMBER_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT};
    case Field::parent:
      return {DADOZ_MSG_REGISTRY_PARENT_ABSENT, DADOZ_NOT_FOUND};
    case Field::version:
      return {DADOZ_MSG_REGISTRY_VERSION_ABSENT, DADOZ_NOT_FOUND};
    case Field::label:
      return {DADOZ_MSG_REGISTRY_LABEL_ABSENT, DADOZ_NOT_FOUND};
    case Field::filename:
      return {DADOZ_MSG_REGISTRY_FILENAME_ABSENT, DADOZ_NOT_FOUND};
    case Field::size:
      return {DADOZ_MSG_REGISTRY_SIZE_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT};
    case Field::description:
      return {DADOZ_MSG_REGISTRY_DESCRIPTION_ABSENT, DADOZ_NOT_FOUND};
    case Field::mode:
      return {DADOZ_MSG_REGISTRY_MODE_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT};
    default:
      return {0, DADOZ_OK};
  }
}

String **string_slot(RegistryEntry *entry, Field field) {
  switch (field) {
    case Field::parent:
      return &entry->parent;
    case Field::version:
      return &entry->version;
    case Field::label:
      return &entry->label;
    case Field::filename:
      return &entry->filename;
    case Field::description:
      return &entry->description;
    default:
      return nullptr;
  }
}

Number **number_slot(RegistryEntry *entry, Field field) {
  if (field == Field::number) return &entry->number;
  if (field == Field::size) return &entry->size;
  if (field == Field::mode) return &entry->mode;
  return nullptr;
}

bool *flag_slot(RegistryEntry *entry, Field field) {
  if (field == Field::visible) return &entry->visible;
  if (field == Field::open) return &entry->open;
  return nullptr;
}

RegistryEntry *find_entry(ekdx_registry *handle, const char *name) {
  return handle == nullptr ? nullptr : entry_of(handle->file.items.find_last(name));
}

// Hands a copy of `text` to the caller.
std::int32_t give_copy(const char *text, char **out, char **err) {
  char *copy = text_duplicate(text);
  if (copy == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (out != nullptr)
    *out = copy;
  else
    mem_free(copy);
  return DADOZ_OK;
}

std::int32_t get_field(ekdx_registry *handle, const char *name, char **out, char **err,
                       Field field) {
  RegistryEntry *entry = find_entry(handle, name);
  if (entry == nullptr) return fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  char digits[kNumberTextSize];
  const char *text = nullptr;
  if (Number **slot = number_slot(entry, field)) {
    if (*slot != nullptr) {
      number_to_text(*slot, digits);
      text = digits;
    }
  } else if (String **slot = string_slot(entry, field)) {
    text = string_text(context, *slot);
  } else {
    text = *flag_slot(entry, field) ? "TRUE" : "FALSE";
  }
  if (text == nullptr) {
    if (out != nullptr) *out = nullptr;
    const FieldAbsent absent = absent_of(field);
    return fail(absent.message, absent.code, err);
  }
  return give_copy(text, out, err);
}

std::int32_t set_field(ekdx_registry *handle, const char *name, const char *text, char **err,
                       Field field) {
  RegistryEntry *entry = find_entry(handle, name);
  if (entry == nullptr) return fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  RecordFile &file = handle->file;
  file.modified = 1;
  if (Number **slot = number_slot(entry, field)) {
    // The mode is stored as given, without the mapping of a mode source.
    Number *number = nullptr;
    if (!number_field(context, text, &number)) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    number_release(context, *slot);
    *slot = number;
  } else if (field == Field::parent) {
    String *atom = nullptr;
    if (text != nullptr && (atom = atom_of(context, &file, text)) == nullptr) {
      return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    }
    entry->parent = atom;  // atoms belong to the name space
  } else if (String **slot = string_slot(entry, field)) {
    String *string = string_new(context, text);
    if (string == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    string_release(context, *slot);
    *slot = string;
  } else {
    *flag_slot(entry, field) = text != nullptr && text_equal_nocase(text, "TRUE");
  }
  return DADOZ_OK;
}

// --- Reference lists ----------------------------------------------------------

std::int32_t get_references(ekdx_registry *handle, const char *name, std::uint16_t *count,
                            char ***names, char **err) {
  RegistryEntry *entry = find_entry(handle, name);
  if (entry == nullptr) return fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  if (count != nullptr) *count = 0;
  if (names != nullptr) *names = nullptr;
  const std::uint16_t length = list_length(context, entry->references);
  if (length == 0) return DADOZ_OK;

  // The names, gathered in list order.
  auto **gathered = static_cast<const char **>(mem_alloc(length * sizeof(const char *)));
  if (gathered == nullptr) {
    return fail(DADOZ_MSG_REFERENCES_NOMEM, DADOZ_REGISTRY_FIELD_ABSENT, err);
  }
  std::uint16_t n = 0;
  for (ListCell *cell = entry->references; n < length && !list_is_end(context, cell);
       cell = cell->tail) {
    const char *text = registry_reference_name(context, cell->head);
    gathered[n++] = text == nullptr ? "" : text;
  }
  auto **array = static_cast<char **>(mem_calloc(n * sizeof(char *)));
  bool copied = array != nullptr;
  for (std::uint16_t i = 0; copied && i < n; ++i) {
    array[i] = text_duplicate(gathered[i]);
    copied = array[i] != nullptr;
  }
  mem_free(gathered);
  if (!copied) {
    if (array != nullptr) text_split_free(array, n);
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  if (names != nullptr)
    *names = array;
  else
    text_split_free(array, n);
  if (count != nullptr) *count = n;
  return DADOZ_OK;
}

std::int32_t set_references(ekdx_registry *handle, const char *name, std::uint16_t count,
                            const char *const *names, char **err) {
  RegistryEntry *entry = find_entry(handle, name);
  if (entry == nullptr) return fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  RecordFile &file = handle->file;
  file.modified = 1;
  // Each name found goes to the front: the list holds them last given first.
  ListCell *references = list_new(context);
  bool made = references != nullptr;
  for (std::uint16_t i = 0; made && names != nullptr && i < count; ++i) {
    if (names[i] != nullptr) made = push_reference(context, &file, names[i], &references);
  }
  if (!made) {
    drop_referrers(context, references);
    if (references != nullptr) list_release(context, references, true, nullptr);
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  replace_references(context, entry, references);
  return DADOZ_OK;
}

void release(ekdx_registry *handle) {
  if (handle == nullptr) return;
  discard(library_context(), handle);
}

}  // namespace

ModeSource registry_mode_source(const ekdx_registry *handle) noexcept {
  return handle == nullptr ? ModeSource{} : handle->mode_source;
}

}  // namespace dadoz

using dadoz::Field;

extern "C" {

DADOZ_API ekdx_registry *DADOZ_CALL ekdxrl(const char *directory, const char *name,
                                           const char *client, char **err) {
  dadoz::clear_err(err);
  ekdx_registry *handle =
      dadoz::guarded_ptr([&] { return dadoz::load(directory, name, client, err); });
  return handle;
}

DADOZ_API int32_t DADOZ_CALL ekdxrln(ekdx_registry *handle, char ***names, uint16_t *count,
                                     char **err) {
  return dadoz::registry_call(err, [&] { return dadoz::list_names(handle, names, count, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxri(ekdx_registry *handle, const char *name, const char *number,
                                    const char *parent, const char *filename, const char *version,
                                    const char *label, const char *size, const char *date,
                                    const char *mode, char **err) {
  return dadoz::registry_call(err, [&] {
    return dadoz::insert(handle, name, number, parent, filename, version, label, size, date, mode,
                         err);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxrd(ekdx_registry *handle, const char *name, char **err) {
  return dadoz::registry_call(err, [&] { return dadoz::remove(handle, name, err); });
}

#define DADOZ_REGISTRY_FIELD(letters, field)                                            \
  DADOZ_API int32_t DADOZ_CALL ekdxrg##letters(ekdx_registry *handle, const char *name, \
                                               char **out, char **err) {                \
    return dadoz::registry_call(                                                        \
        err, [&] { return dadoz::get_field(handle, name, out, err, Field::field); });   \
  }                                                                                     \
  DADOZ_API int32_t DADOZ_CALL ekdxrs##letters(ekdx_registry *handle, const char *name, \
                                               const char *text, char **err) {          \
    return dadoz::registry_call(                                                        \
        err, [&] { return dadoz::set_field(handle, name, text, err, Field::field); });  \
  }

DADOZ_REGISTRY_FIELD(i, number)
DADOZ_REGISTRY_FIELD(p, parent)
DADOZ_REGISTRY_FIELD(v, version)
DADOZ_REGISTRY_FIELD(b, label)
DADOZ_REGISTRY_FIELD(f, filename)
DADOZ_REGISTRY_FIELD(s, size)
DADOZ_REGISTRY_FIELD(c, description)
DADOZ_REGISTRY_FIELD(m, mode)
DADOZ_REGISTRY_FIELD(vs, visible)
DADOZ_REGISTRY_FIELD(st, open)

#undef DADOZ_REGISTRY_FIELD

DADOZ_API int32_t DADOZ_CALL ekdxrgr(ekdx_registry *handle, const char *name, uint16_t *count,
                                     char ***names, char **err) {
  return dadoz::registry_call(
      err, [&] { return dadoz::get_references(handle, name, count, names, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxrsr(ekdx_registry *handle, const char *name, uint16_t count,
                                     const char *const *names, char **err) {
  return dadoz::registry_call(
      err, [&] { return dadoz::set_references(handle, name, count, names, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxrs(ekdx_registry *handle) {
  return dadoz::guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] {
    if (handle == nullptr) return DADOZ_REGISTRY_NULL_HANDLE;
    return dadoz::record_file_save(dadoz::library_context(), &handle->file, dadoz::kRegistryFormat);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxrr(ekdx_registry *handle) {
  return dadoz::guarded(DADOZ_OK, DADOZ_OK, [&] {
    dadoz::release(handle);
    return DADOZ_OK;
  });
}

}  // extern "C"
