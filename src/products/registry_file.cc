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
#include "products/date.h"
#include "products/record_api.h"
#include "products/record_file.h"
#include "products/registry_entry.h"
#include "products/registry_file.h"
#include "runtime/alloc.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/symbol_table.h"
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

// The longest full path of a registry file.
constexpr std::size_t kRegistryPathMax = 99;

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

// Puts `target` (null: none) at the front of *list. False when memory runs
// out.
bool push_reference(Context *context, RegistryEntry *target, ListCell **list) {
  if (target == nullptr) return true;
  ListCell *longer = list_cons(context, target, *list);
  if (longer == nullptr) return false;
  *list = longer;
  ++target->referrers;
  return true;
}

// Puts the entry named `name` (the last of that name) at the front of
// *list; a name of no entry is dropped. False when memory runs out.
bool push_reference(Context *context, RecordFile *file, const char *name, ListCell **list) {
  return push_reference(context, entry_of(file->items.find_last(name)), list);
}

// The entry a reference read from the file names: the last entry of that
// name, or null. An entry's name and a reference of the same name (in any
// letter case) are the same atom of the file's name space, so `last_of`
// finds it by the atom itself; anything else, and everything when there is
// no `last_of`, is looked up by its text.
RegistryEntry *reference_target(Context *context, RecordFile *file, SymbolTable *last_of,
                                Value reference) {
  if (last_of != nullptr && type_of(reference) == ValueType::Atom) {
    return static_cast<RegistryEntry *>(symtab_find(context, last_of, reference,
                                                    symtab_hash_identity, symtab_equal_identity,
                                                    SymtabField::Value));
  }
  return entry_of(file->items.find_last(registry_reference_name(context, reference)));
}

// Turns the entry's list of atoms (last written first) into the list of the
// entries they name, in written order, in place: every cell that names an
// entry now holds the entry and goes to the front of the new list; the
// others are let go. False when memory runs out.
bool resolve_list(Context *context, RecordFile *file, SymbolTable *last_of, RegistryEntry *entry) {
  ListCell *cell = entry->references;
  while (!list_is_end(context, cell)) cell = cell->tail;
  ListCell *resolved = cell != nullptr ? cell : list_new(context);
  if (resolved == nullptr) return false;
  for (cell = entry->references; !list_is_end(context, cell);) {
    ListCell *next = cell->tail;
    RegistryEntry *target = reference_target(context, file, last_of, cell->head);
    if (target != nullptr) {
      cell->head = target;
      cell->tail = resolved;
      resolved = cell;
      ++target->referrers;
    } else {
      cell_release(context, cell);
    }
    cell = next;
  }
  entry->references = resolved;
  return true;
}

// The reference lists of the entries just read hold atoms, last written
// first; each becomes the list of the entries they name, in written order.
// False when memory runs out.
bool resolve_references(Context *context, RecordFile *file) {
  // The last entry of each name, by the name's atom.
  SymbolTable *last_of = symtab_create(context, static_cast<std::uint16_t>(file->items.count()));
  if (last_of == nullptr) return false;
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    RegistryEntry *entry = entry_of(node);
    if (!symtab_put(context, last_of, entry->name, entry, symtab_hash_identity,
                    symtab_equal_identity, nullptr)) {
      symtab_release(context, last_of, nullptr);
      return false;
    }
  }
  bool ok = true;
  for (RecordNode *node = file->items.first(); node != nullptr && ok; node = node->next) {
    ok = resolve_list(context, file, last_of, entry_of(node));
  }
  symtab_release(context, last_of, nullptr);
  return ok;
}

// Resolves the reference lists while the entries are read, each while its
// memory is fresh, instead of in two more passes over the whole file.
//
// A reference names the last entry of its name. While no name has come
// twice, the last entry of a name read so far stays the last one, so an
// entry whose every reference names an entry read before it (or itself) is
// resolved at once; the others wait for the end of the file. A name that
// comes again makes every answer given so far doubtful: the lists go back to
// their atoms and resolve_references does the whole file at the end.
//
// While no name has come twice, the entry of a name is the one node of that
// name in the file's items, found through their index by the name's text. A
// small table of the entries read last, by their name's atom, answers the
// references to recent entries (most of them, in files written in order)
// without hashing the text again.
class EarlyReferences {
 public:
  EarlyReferences(Context *context, RecordFile *file) : context_(context), file_(file) {
    waiting_ = list_new(context);
    ok_ = waiting_ != nullptr;
  }
  EarlyReferences(const EarlyReferences &) = delete;
  EarlyReferences &operator=(const EarlyReferences &) = delete;

  // Takes in an entry just appended to the file's items in `node`.
  void add(RegistryEntry *entry, const RecordNode *node) {
    if (!ok_ || again_) return;
    // The node is the only one of its name when it is its own last node.
    if (node->same_prev != node) {
      again_ = true;
      return;
    }
    recent_[recent_place(entry->name)] = entry;
    if (!resolve_now(entry)) {
      ListCell *longer = list_cons(context_, entry, waiting_);
      ok_ = longer != nullptr;
      waiting_ = longer;
    }
  }

  // Resolves what is left once every entry is read. False when memory ran
  // out.
  bool finish() {
    if (!ok_) return false;
    if (again_) {
      for (RecordNode *node = file_->items.first(); node != nullptr; node = node->next) {
        unresolve(entry_of(node));
      }
      return resolve_references(context_, file_);
    }
    for (ListCell *cell = waiting_; !list_is_end(context_, cell); cell = cell->tail) {
      if (!resolve_list(context_, file_, nullptr, static_cast<RegistryEntry *>(cell->head))) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr std::size_t kRecent = 256;

  // The place of an atom in recent_: its address, mixed.
  static std::size_t recent_place(const void *atom) {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(atom));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 56) & (kRecent - 1);
  }

  // The entry read so far whose name is the atom, or null.
  RegistryEntry *target_of(Value atom) const {
    RegistryEntry *recent = recent_[recent_place(atom)];
    if (recent != nullptr && recent->name == atom) return recent;
    return entry_of(file_->items.find_last(string_text(context_, static_cast<String *>(atom))));
  }

  // Resolves the entry's list when every reference in it names an entry read
  // so far (and it holds a few at most); false, with the list untouched,
  // when it must wait.
  bool resolve_now(RegistryEntry *entry) {
    constexpr std::size_t kMost = 8;
    RegistryEntry *targets[kMost];
    std::size_t count = 0;
    ListCell *cell = entry->references;
    for (; !list_is_end(context_, cell); cell = cell->tail) {
      if (count == kMost || type_of(cell->head) != ValueType::Atom) return false;
      targets[count] = target_of(cell->head);
      if (targets[count] == nullptr) return false;
      ++count;
    }
    if (cell == nullptr) return false;  // no end cell: resolve_list makes one
    // The atoms are last written first: the first cell's target goes last.
    ListCell *resolved = cell;
    cell = entry->references;
    for (std::size_t i = 0; i < count; ++i) {
      ListCell *next = cell->tail;
      cell->head = targets[i];
      cell->tail = resolved;
      resolved = cell;
      ++targets[i]->referrers;
      cell = next;
    }
    entry->references = resolved;
    return true;
  }

  // A list resolved early goes back to its atoms, last written first (an
  // entry's atom is its name's).
  void unresolve(RegistryEntry *entry) {
    ListCell *cell = entry->references;
    if (list_is_end(context_, cell) || type_of(cell->head) != ValueType::Registry) return;
    ListCell *end = cell;
    while (!list_is_end(context_, end)) end = end->tail;
    ListCell *atoms = end;
    while (cell != end) {
      ListCell *next = cell->tail;
      auto *target = static_cast<RegistryEntry *>(cell->head);
      --target->referrers;
      cell->head = target->name;
      cell->tail = atoms;
      atoms = cell;
      cell = next;
    }
    entry->references = atoms;
  }

  Context *context_;
  RecordFile *file_;
  RegistryEntry *recent_[kRecent] = {};
  ListCell *waiting_ = nullptr;  // entries whose lists wait, last read first
  bool ok_ = false;
  bool again_ = false;  // a name came twice
};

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

// Each save takes up the system's time zone again and keeps it for all its
// dates (see date_zone_refresh).
bool entries_writable(Context *context, RecordFile *file) {
  date_zone_refresh();
  const DateZoneHold zone;
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    if (!registry_entry_writable(context, entry_of(node))) return false;
  }
  return true;
}

std::int32_t entries_write(Context *context, RecordFile *file, OutputFile *output) {
  date_zone_refresh();
  const DateZoneHold zone;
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

// directory\VEZIDIZ\name.RGS, or directory\CLIENTS\client.RGS (the registry
// name then unused); false when the name the file is named by is not plain,
// or for a path over 99 characters.
bool registry_path(const char *directory, const char *name, const char *client, std::string *path) {
  const bool for_client = client != nullptr && client[0] != '\0';
  const char *file = for_client ? client : name;
  if (!plain_name(file)) return false;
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
void read_entries(Context *context, ekdx_registry *handle, EarlyReferences *references) {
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
    RecordNode *node = record_file_append(&file, entry->name, entry);
    if (node == nullptr) {
      registry_entry_release(context, entry);
      file.partial = true;
      // A token the entry gave back for the next record is not read again.
      token_release(context, token_next(context, file.reader));
      return;
    }
    references->add(entry, node);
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
  date_zone_refresh();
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
  std::int32_t message = record_open_message(record_file_open(context, &handle->file, path.c_str()),
                                             DADOZ_MSG_REGISTRY_FILE_OPEN);
  if (message == 0) {
    // Running out of memory ends the reading as a record that does not fit
    // would; the load then fails, rather than giving a shorter registry.
    const std::uint64_t refused = mem_failures();
    {
      // The entries' values come from the file's own chunks.
      CellArenaScope cells(&handle->file.cells);
      const DateZoneHold zone;
      // The resolved reference lists too.
      EarlyReferences references(context, &handle->file);
      read_entries(context, handle, &references);
      if (!references.finish()) message = DADOZ_MSG_NOMEM;
    }
    if (mem_failures() != refused) message = DADOZ_MSG_NOMEM;
    // A read error ends the tokens as the end of the file would; the entries
    // after it were never seen, so the file is one that cannot be read.
    if (message == 0 && token_stream_read_failed(handle->file.reader)) {
      message = DADOZ_MSG_REGISTRY_FILE_OPEN;
    }
    // A failed load removes the file again when it was the one to create it.
    record_file_load_done(&handle->file, message == 0);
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
  if (handle == nullptr)
    return record_fail(DADOZ_MSG_REGISTRY_HANDLE, DADOZ_REGISTRY_NULL_HANDLE, err);
  return record_list_names(handle->file.items, nullptr, names, count, err);
}

std::int32_t insert(ekdx_registry *handle, const char *name, const char *number_text,
                    const char *parent, const char *filename, const char *version,
                    const char *label, const char *size_text, const char *date_text,
                    const char *mode_text, char **err) {
  if (handle == nullptr)
    return record_fail(DADOZ_MSG_REGISTRY_HANDLE, DADOZ_REGISTRY_NULL_HANDLE, err);
  RecordFile &file = handle->file;
  if (file.items.find_first(name) != nullptr) {
    return record_fail(DADOZ_MSG_ITEM_EXISTS, DADOZ_REGISTRY_EXISTS, err);
  }
  // The count is 16-bit: a registry holds at most 65535 entries.
  if (file.items.full()) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);

  Context *context = library_context();
  ModeSource mode_source;
  std::uint32_t mode_value = 0;
  if (mode_text != nullptr && number_parse(mode_text, &mode_value)) mode_source = mode_value;

  String *name_atom = record_atom(context, &file, name == nullptr ? "" : name);
  String *parent_atom = parent == nullptr ? nullptr : record_atom(context, &file, parent);
  Number *number = nullptr;
  Number *size = nullptr;
  bool made = record_number_from_text(context, number_text, &number);
  made = record_number_from_text(context, size_text, &size) && made;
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
    return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  RegistryEntry *entry = registry_entry_create(context, name_atom, number, parent_atom, strings[0],
                                               strings[1], strings[2], size, date, references,
                                               false, false, strings[3], mode_source);
  if (entry == nullptr) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (record_file_append(&file, name_atom, entry) == nullptr) {
    registry_entry_release(context, entry);
    return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  file.modified = 1;
  return DADOZ_OK;
}

std::int32_t remove(ekdx_registry *handle, const char *name, char **err) {
  if (handle == nullptr) return record_fail(DADOZ_MSG_NOMEM, DADOZ_REGISTRY_NULL_HANDLE, err);
  RecordFile &file = handle->file;
  RecordNode *node = file.items.find_first(name);
  if (node == nullptr) return record_fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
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

RegistryEntry *find_entry(ekdx_registry *handle, const char *name) {
  return handle == nullptr ? nullptr : entry_of(handle->file.items.find_last(name));
}

using RegistryField = RecordField<RegistryEntry>;

std::int32_t get_field(ekdx_registry *handle, const char *name, char **out, char **err,
                       const RegistryField &field) {
  RegistryEntry *entry = find_entry(handle, name);
  if (entry == nullptr)
    return record_fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  return record_field_get(library_context(), field_slot(entry, field), out, err);
}

// The mode is stored as given, without the mapping of a mode source.
std::int32_t set_field(ekdx_registry *handle, const char *name, const char *text, char **err,
                       const RegistryField &field) {
  RegistryEntry *entry = find_entry(handle, name);
  if (entry == nullptr)
    return record_fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  return record_field_set(library_context(), &handle->file, field_slot(entry, field), text, err);
}

// --- Reference lists ----------------------------------------------------------

std::int32_t get_references(ekdx_registry *handle, const char *name, std::uint16_t *count,
                            char ***names, char **err) {
  RegistryEntry *entry = find_entry(handle, name);
  if (entry == nullptr)
    return record_fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  if (count != nullptr) *count = 0;
  if (names != nullptr) *names = nullptr;
  const std::uint16_t length = list_length(context, entry->references);
  if (length == 0) return DADOZ_OK;
  if (length == UINT16_MAX) {
    // A list the file held longer than the 16-bit count can tell is refused
    // whole, never handed out cut.
    const ListCell *cell = entry->references;
    for (std::uint16_t i = 0; i < length; ++i) cell = cell->tail;
    if (!list_is_end(context, cell)) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }

  // The names, gathered in list order.
  auto **gathered = static_cast<const char **>(mem_alloc(length * sizeof(const char *)));
  if (gathered == nullptr) {
    return record_fail(DADOZ_MSG_REFERENCES_NOMEM, DADOZ_REGISTRY_FIELD_ABSENT, err);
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
    return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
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
  if (entry == nullptr)
    return record_fail(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND, DADOZ_NOT_FOUND, err);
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
    return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  replace_references(context, entry, references);
  return DADOZ_OK;
}

void release(ekdx_registry *handle) {
  if (handle == nullptr) return;
  discard(library_context(), handle);
}

}  // namespace

// The fields of an entry the getters and setters reach.
namespace registry_fields {
constexpr auto number = number_field(&RegistryEntry::number, DADOZ_MSG_REGISTRY_NUMBER_ABSENT,
                                     DADOZ_REGISTRY_FIELD_ABSENT);
constexpr auto parent =
    atom_field(&RegistryEntry::parent, DADOZ_MSG_REGISTRY_PARENT_ABSENT, DADOZ_NOT_FOUND);
constexpr auto version =
    text_field(&RegistryEntry::version, DADOZ_MSG_REGISTRY_VERSION_ABSENT, DADOZ_NOT_FOUND);
constexpr auto label =
    text_field(&RegistryEntry::label, DADOZ_MSG_REGISTRY_LABEL_ABSENT, DADOZ_NOT_FOUND);
constexpr auto filename =
    text_field(&RegistryEntry::filename, DADOZ_MSG_REGISTRY_FILENAME_ABSENT, DADOZ_NOT_FOUND);
constexpr auto size =
    number_field(&RegistryEntry::size, DADOZ_MSG_REGISTRY_SIZE_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT);
constexpr auto description =
    text_field(&RegistryEntry::description, DADOZ_MSG_REGISTRY_DESCRIPTION_ABSENT, DADOZ_NOT_FOUND);
constexpr auto mode =
    number_field(&RegistryEntry::mode, DADOZ_MSG_REGISTRY_MODE_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT);
constexpr auto visible = flag_field(&RegistryEntry::visible);
constexpr auto open = flag_field(&RegistryEntry::open);
}  // namespace registry_fields

ModeSource registry_mode_source(const ekdx_registry *handle) noexcept {
  return handle == nullptr ? ModeSource{} : handle->mode_source;
}

}  // namespace dadoz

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
  return dadoz::record_call(err, [&] { return dadoz::list_names(handle, names, count, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxri(ekdx_registry *handle, const char *name, const char *number,
                                    const char *parent, const char *filename, const char *version,
                                    const char *label, const char *size, const char *date,
                                    const char *mode, char **err) {
  return dadoz::record_call(err, [&] {
    return dadoz::insert(handle, name, number, parent, filename, version, label, size, date, mode,
                         err);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxrd(ekdx_registry *handle, const char *name, char **err) {
  return dadoz::record_call(err, [&] { return dadoz::remove(handle, name, err); });
}

#define DADOZ_REGISTRY_FIELD(letters, field)                                            \
  DADOZ_API int32_t DADOZ_CALL ekdxrg##letters(ekdx_registry *handle, const char *name, \
                                               char **out, char **err) {                \
    return dadoz::record_call(err, [&] {                                                \
      return dadoz::get_field(handle, name, out, err, dadoz::registry_fields::field);   \
    });                                                                                 \
  }                                                                                     \
  DADOZ_API int32_t DADOZ_CALL ekdxrs##letters(ekdx_registry *handle, const char *name, \
                                               const char *text, char **err) {          \
    return dadoz::record_call(err, [&] {                                                \
      return dadoz::set_field(handle, name, text, err, dadoz::registry_fields::field);  \
    });                                                                                 \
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
  return dadoz::record_call(err,
                            [&] { return dadoz::get_references(handle, name, count, names, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxrsr(ekdx_registry *handle, const char *name, uint16_t count,
                                     const char *const *names, char **err) {
  return dadoz::record_call(err,
                            [&] { return dadoz::set_references(handle, name, count, names, err); });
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
