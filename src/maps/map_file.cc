// The map-file functions: load, list, count, insert, delete, get, set, save
// and release an installation map through its handle.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "maps/map_handle.h"
#include "maps/map_reader.h"
#include "maps/map_writer.h"
#include "platform/native_path.h"
#include "platform/os_file.h"
#include "platform/paths.h"
#include "runtime/alloc.h"
#include "runtime/text.h"
#include "runtime/value_ops.h"
#include "syntax/output_file.h"
#include "syntax/path_join.h"
#include "syntax/readback.h"
#include "syntax/token_stream.h"

namespace dadoz {

// The longest path part a map's path may have.
inline constexpr std::size_t kMapPathPartMax = 1023;

Group *map_find_group(MapHandle *map, const char *name) {
  if (map == nullptr) return nullptr;
  return map->index.find(name == nullptr ? "" : name);
}

namespace {

PathParts parts_of(const MapHandle *map) {
  return PathParts{map->parts[0], map->parts[1], map->parts[2], map->parts[3]};
}

// The joined path in a std::string (empty when memory ran out).
std::string joined_path(const PathParts &parts) {
  char *joined = path_join(parts);
  if (joined == nullptr) throw std::bad_alloc();
  try {
    std::string path(joined);
    mem_free(joined);
    return path;
  } catch (...) {
    mem_free(joined);
    throw;
  }
}

bool component_writable(Context *context, const Component *c) {
  const SystemComponent *s = c->system;
  return string_reads_back(context, c->subgroup) && string_reads_back(context, c->source) &&
         string_reads_back(context, c->destination) && c->size != nullptr &&
         s->start_disk != nullptr && s->total_disks != nullptr && s->icon != nullptr &&
         string_reads_back(context, s->program_group) && string_reads_back(context, s->item) &&
         string_reads_back(context, s->command);
}

}  // namespace

std::int32_t map_check_writable(Context *context, const MapHandle *map) {
  for (const BiNode *g = map->groups->first; g != nullptr; g = g->next) {
    const auto *group = static_cast<const Group *>(g->value);
    if (group->components->first == nullptr) continue;  // not written
    // The writer writes the full layout, which reads back only with a code of
    // the full layout.
    if (!platform_code_is_full(map->read_code)) return DADOZ_UNWRITABLE_VALUE;
    if (!name_reads_back(context, group->name)) return DADOZ_UNWRITABLE_VALUE;
    for (const BiNode *n = group->components->first; n != nullptr; n = n->next) {
      if (!component_writable(context, static_cast<const Component *>(n->value))) {
        return DADOZ_UNWRITABLE_VALUE;
      }
    }
  }
  return 0;
}

namespace {

// Releases the handle and everything it holds.
void map_release(Context *context, MapHandle *map) {
  if (map == nullptr) return;
  bilist_release(context, map->groups, nullptr);
  map->index.clear();
  token_stream_close(context, map->reader);
  // The name space's owned values are the groups (with their components).
  namespace_release(context, map->names, string_release_value, value_release);
  symtab_release(context, map->quoted, string_release_value);
  // Every cell of the load has been released above.
  cell_arena_release(&map->cells);
  mem_free(map->file_name);
  for (char *part : map->parts) mem_free(part);
  map->~ekdx_map();
  cell_release(context, map);
}

// Creates the file empty when it does not exist; an existing file is left as
// it is.
void create_empty(const std::string &path) {
  std::FILE *file = std::fopen(native_path(path.c_str()).c_str(), "ab");
  if (file != nullptr) std::fclose(file);
}

char *copy_text(const char *text) {
  const std::size_t length = std::strlen(text);
  auto *copy = static_cast<char *>(mem_alloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

MapHandle *map_fill(Context *context, MapHandle *map, const char *path, const PathParts &parts,
                    const std::string &joined, char **err, std::int32_t platform_code);

MapHandle *map_load(Context *context, const char *path, char **err, std::int32_t platform_code) {
  // An empty path would name the standard input; a map is always a file.
  if (path == nullptr || *path == '\0') {
    set_error_text(DADOZ_MSG_MAP_FILE_OPEN, err);
    return nullptr;
  }
  PathParts parts = path_split(path);
  path_keep_final_dot(path, &parts);
  for (const std::string *part : {&parts.first_dir, &parts.second_dir, &parts.base, &parts.ext}) {
    if (part->size() > kMapPathPartMax) {
      set_error_text(DADOZ_MSG_MAP_FILE_OPEN, err);
      return nullptr;
    }
  }
  // A path without a base name or an extension names no file but a
  // directory or a drive ("x\.", "C:", "."); its joined parts would name
  // another file (x), or, all empty, the standard input.
  if (parts.base.empty() && parts.ext.empty()) {
    set_error_text(DADOZ_MSG_MAP_FILE_OPEN, err);
    return nullptr;
  }
  map_records_register();
  const std::string joined = joined_path(parts);
  // A load that fails removes the file again when it was the one to create
  // it; the native name is made first, so that this needs no memory.
  const std::string native = native_path(joined.c_str());
  // What a failed load removes: the file a link to no file names, which the
  // load makes, not the link.
  const std::string created = os_file::resolve_target(native);
  errno = 0;
  std::FILE *probe = std::fopen(native.c_str(), "rb");
  const bool missing = probe == nullptr && errno == ENOENT;
  if (probe != nullptr) std::fclose(probe);

  auto *map = static_cast<MapHandle *>(cell_alloc(context, sizeof(MapHandle), "map handle"));
  if (map == nullptr) {
    set_error_text(DADOZ_MSG_MAP_HANDLE, err);
    return nullptr;
  }
  new (map) ekdx_map{};
  MapHandle *loaded = nullptr;
  try {
    loaded = map_fill(context, map, path, parts, joined, err, platform_code);
  } catch (...) {
    map_release(context, map);
    set_error_text(DADOZ_MSG_NOMEM, err);
  }
  if (loaded == nullptr && missing) std::remove(created.c_str());
  return loaded;
}

// Loads into the new handle `map`; on failure releases it and gives null.
MapHandle *map_fill(Context *context, MapHandle *map, const char *path, const PathParts &parts,
                    const std::string &joined, char **err, std::int32_t platform_code) {
  const std::uint64_t refused = mem_failures();
  map->names = namespace_create(context, nullptr, kNamespaceBuckets);
  map->quoted = symtab_create(context, kQuotedSymbolBuckets);
  map->groups = nullptr;
  if (map->names == nullptr || map->quoted == nullptr) {
    map_release(context, map);
    set_error_text(DADOZ_MSG_NOMEM, err);
    return nullptr;
  }

  // The fingerprint is taken before the file is read, so a change made while
  // it is read is seen by the save.
  std::int32_t status = file_fingerprint(joined.c_str(), &map->fingerprint);
  if (status != 0) {
    create_empty(joined);
    status = file_fingerprint(joined.c_str(), &map->fingerprint);
  }
  map->reader = token_stream_open(context, map->quoted, map->names, parts);
  // A stream or a status that could not be had for want of memory says
  // nothing of the file: the load fails as out of memory.
  if (map->reader == nullptr || status != 0) {
    const std::int32_t message = status == kFileNoMemory || mem_failures() != refused
                                     ? DADOZ_MSG_NOMEM
                                 : map->reader == nullptr ? DADOZ_MSG_MAP_FILE_OPEN
                                                          : DADOZ_MSG_FILE_STATUS;
    map_release(context, map);
    set_error_text(message, err);
    return nullptr;
  }

  map->file_name = copy_text(path);
  const std::string *texts[4] = {&parts.first_dir, &parts.second_dir, &parts.base, &parts.ext};
  bool copied = map->file_name != nullptr;
  for (int i = 0; i < 4; ++i) {
    map->parts[i] = copy_text(texts[i]->c_str());
    copied = copied && map->parts[i] != nullptr;
  }
  String *first_dir = string_new(context, parts.first_dir.c_str());
  String *second_dir = string_new(context, parts.second_dir.c_str());
  if (!copied || first_dir == nullptr || second_dir == nullptr) {
    string_release(context, first_dir);
    string_release(context, second_dir);
    map_release(context, map);
    set_error_text(DADOZ_MSG_NOMEM, err);
    return nullptr;
  }

  map->platform_code = platform_code;
  map->read_code = platform_code == 0 ? default_platform_code() : platform_code;
  // Room for a group per 512 bytes of file (a group of five components of
  // a hundred bytes), at most 65 535, in the name space's tables and the
  // group index, so that they do not grow step by step through the load.
  // Without the memory they grow as they go.
  const std::uint64_t guess = map->fingerprint.size / 512;
  const std::size_t groups = guess < 65535 ? static_cast<std::size_t>(guess) : 65535;
  symtab_reserve(map->names->atoms, groups);
  symtab_reserve(map->names->bindings, groups);
  symtab_reserve(map->names->owned, groups);
  map->index.reserve(groups);
  {
    // The groups and components come from the handle's own chunks.
    CellArenaScope cells(&map->cells);
    status = map_read(context, map->reader, map->names, first_dir, second_dir, &map->groups,
                      map->read_code, &map->index);
  }
  string_release(context, first_dir);
  string_release(context, second_dir);
  // A read error ends the tokens as the end of the file would: the groups
  // after it were never seen, or the record it cut short looks malformed.
  // Either way the file is one that cannot be read, not one that does not
  // follow the format.
  if (status != kMapReadNoMemory && token_stream_read_failed(map->reader)) {
    map_release(context, map);
    set_error_text(DADOZ_MSG_MAP_FILE_OPEN, err);
    return nullptr;
  }
  if (status != kMapReadOk) {
    map_release(context, map);
    // A file that does not follow the format gets no message.
    if (status == kMapReadNoMemory) set_error_text(DADOZ_MSG_NOMEM, err);
    return nullptr;
  }
  map->count = bilist_count(context, map->groups);
  return map;
}

std::int32_t map_save(Context *context, MapHandle *map) {
  if (map->modified == 0) return DADOZ_OK;
  const PathParts parts = parts_of(map);
  const std::string path = joined_path(parts);
  FileFingerprint now;
  if (const std::int32_t status = file_fingerprint(path.c_str(), &now)) {
    return status == kFileNoMemory ? kFileNoMemory : DADOZ_FILE_STATUS;
  }
  bool same = false;
  if (const std::int32_t status = file_compare(path.c_str(), map->fingerprint, &same)) {
    return status == kFileNoMemory ? kFileNoMemory : DADOZ_FILE_STATUS;
  }
  if (!same) return DADOZ_FILE_CHANGED;
  if (std::int32_t rc = map_check_writable(context, map)) return rc;

  std::uint16_t widths[kMapColumns];
  map_header_widths(widths);
  for (const BiNode *g = map->groups->first; g != nullptr; g = g->next) {
    std::uint16_t group_widths[kMapColumns];
    group_column_widths(context, static_cast<const Group *>(g->value), group_widths);
    for (int i = 0; i < kMapColumns; ++i) {
      if (group_widths[i] > widths[i]) widths[i] = group_widths[i];
    }
  }

  OutputFile *output = nullptr;
  if (std::int32_t rc = output_open(parts, &output)) return rc;
  std::int32_t rc = map_write_header(output, widths);
  for (const BiNode *g = map->groups->first; g != nullptr && rc == 0; g = g->next) {
    rc = group_write(context, output, static_cast<const Group *>(g->value), widths);
  }
  if (rc != 0) {
    // The old file stays whole.
    output_close(output, false);
    return rc;
  }
  if ((rc = output_close(output, true, &now)) != 0) return rc;
  // The commit gives the new file's fingerprint where the system has it
  // from the file written; otherwise it is read again.
  if (!now.valid && file_fingerprint(path.c_str(), &now) != 0) {
    map->fingerprint = FileFingerprint();
    return DADOZ_FILE_STATUS;
  }
  map->fingerprint = now;
  return DADOZ_OK;
}

// Hands out an array of copies; on failure frees what it made.
char **text_array(std::size_t count) {
  return static_cast<char **>(mem_alloc(count * sizeof(char *)));
}
void text_array_free(char **array, std::size_t count) {
  if (array == nullptr) return;
  for (std::size_t i = 0; i < count; ++i) mem_free(array[i]);
  mem_free(array);
}

void clear_err(char **err) {
  if (err != nullptr) *err = nullptr;
}

std::int32_t fail(std::int32_t message, std::int32_t code, char **err) {
  set_error_text(message, err);
  return code;
}

// Looks the group and the component up for a getter or setter. 0 with both
// set, or the failure's code with its message given.
std::int32_t select(MapHandle *map, const char *group_name, const char *subgroup, std::uint16_t n,
                    std::int32_t missing_message, Group **group, Component **component,
                    char **err) {
  Context *context = library_context();
  *group = map_find_group(map, group_name);
  if (*group == nullptr) return fail(DADOZ_MSG_GROUP_NOT_FOUND, DADOZ_GROUP_NOT_FOUND, err);
  *component = group_find_component(context, *group, subgroup, n);
  if (*component == nullptr) return fail(missing_message, DADOZ_COMPONENT_NOT_FOUND, err);
  return 0;
}

enum class Field { source, destination, size, instantiate, append, compress };

std::int32_t get_field(MapHandle *map, const char *group_name, const char *subgroup,
                       std::uint16_t n, char **out, char **err, Field field) {
  if (out != nullptr) *out = nullptr;
  clear_err(err);
  Context *context = library_context();
  Group *group = nullptr;
  Component *c = nullptr;
  const std::int32_t missing =
      field == Field::size ? DADOZ_MSG_COMPONENT_SIZE_ABSENT : DADOZ_MSG_COMPONENT_NOT_FOUND;
  if (std::int32_t rc = select(map, group_name, subgroup, n, missing, &group, &c, err)) return rc;
  char *text = nullptr;
  switch (field) {
    case Field::source:
      text = text_duplicate(string_text(context, c->source));
      break;
    case Field::destination:
      text = text_duplicate(string_text(context, c->destination));
      break;
    case Field::size:
      if (c->size == nullptr) return fail(missing, DADOZ_COMPONENT_NOT_FOUND, err);
      text = static_cast<char *>(mem_alloc(kNumberTextSize));
      if (text != nullptr) number_to_text(c->size, text);
      break;
    case Field::instantiate:
      text = text_duplicate(is_true(c->instantiate) ? "TRUE" : "FALSE");
      break;
    case Field::append:
      text = text_duplicate(is_true(c->append) ? "TRUE" : "FALSE");
      break;
    case Field::compress:
      text = text_duplicate(is_true(c->compress) ? "TRUE" : "FALSE");
      break;
  }
  if (text == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (out == nullptr) {
    mem_free(text);
    return DADOZ_OK;
  }
  *out = text;
  return DADOZ_OK;
}

std::int32_t set_field(MapHandle *map, const char *group_name, const char *subgroup,
                       std::uint16_t n, const char *text, char **err, Field field) {
  clear_err(err);
  Context *context = library_context();
  Group *group = nullptr;
  Component *c = nullptr;
  if (std::int32_t rc =
          select(map, group_name, subgroup, n, DADOZ_MSG_COMPONENT_NOT_FOUND, &group, &c, err)) {
    return rc;
  }
  switch (field) {
    case Field::source:
    case Field::destination: {
      // Stored as given, not normalised.
      String *value = string_new(context, text);
      if (value == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
      String *&slot = field == Field::source ? c->source : c->destination;
      string_release(context, slot);
      slot = value;
      break;
    }
    case Field::size: {
      std::uint32_t value = 0;
      Number *number = nullptr;
      if (text != nullptr && number_parse(text, &value)) {
        number = number_new(context, value);
        if (number == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
      }
      // Not a number: the size becomes absent (and the save refuses it).
      number_release(context, c->size);
      c->size = number;
      break;
    }
    case Field::instantiate:
    case Field::append:
    case Field::compress: {
      Value value = value_from_bool(text != nullptr && text_equal_nocase(text, "TRUE"));
      (field == Field::instantiate ? c->instantiate
       : field == Field::append    ? c->append
                                   : c->compress) = value;
      break;
    }
  }
  map->modified = 1;
  return DADOZ_OK;
}

std::int32_t list_groups(MapHandle *map, char ***names, std::uint16_t *count, char **err) {
  if (names != nullptr) *names = nullptr;
  clear_err(err);
  if (map == nullptr) return fail(DADOZ_MSG_MAP_HANDLE, DADOZ_MAP_NULL_HANDLE, err);
  Context *context = library_context();
  if (count != nullptr) *count = map->count;
  if (map->count == 0) return DADOZ_OK;
  char **array = text_array(map->count);
  if (array == nullptr) {
    if (count != nullptr) *count = 0;
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  std::size_t made = 0;
  const BiNode *node = map->groups->first;
  for (; made < map->count && node != nullptr; node = node->next) {
    array[made] = text_duplicate(string_text(context, static_cast<Group *>(node->value)->name));
    if (array[made] == nullptr) {
      text_array_free(array, made);
      if (count != nullptr) *count = 0;
      return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    }
    ++made;
  }
  if (made < map->count || node != nullptr) {
    // The list and the count disagree.
    text_array_free(array, made);
    if (count != nullptr) *count = 0;
    return DADOZ_LIST_SHORT;
  }
  if (names != nullptr) {
    *names = array;
  } else {
    text_array_free(array, made);
  }
  return DADOZ_OK;
}

std::int32_t list_subgroups(MapHandle *map, const char *group_name, char ***names,
                            std::uint16_t *count, char **err) {
  if (names != nullptr) *names = nullptr;
  if (count != nullptr) *count = 0;
  clear_err(err);
  Context *context = library_context();
  Group *group = map_find_group(map, group_name);
  if (group == nullptr) return fail(DADOZ_MSG_GROUP_NOT_FOUND, DADOZ_GROUP_NOT_FOUND, err);
  // One pass: each run of equal neighbours gives one copy.
  char **array = nullptr;
  std::size_t made = 0, capacity = 0;
  const char *last = nullptr;
  for (const BiNode *node = group->components->first; node != nullptr; node = node->next) {
    const char *subgroup = string_text(context, static_cast<Component *>(node->value)->subgroup);
    if (made > 0 && text_equal_nocase(subgroup, last)) continue;
    if (made == capacity) {
      capacity = capacity == 0 ? 8 : capacity * 2;
      auto *grown = static_cast<char **>(mem_realloc(array, capacity * sizeof(char *)));
      if (grown == nullptr) {
        text_array_free(array, made);
        return DADOZ_NOMEM;
      }
      array = grown;
    }
    array[made] = text_duplicate(subgroup);
    if (array[made] == nullptr) {
      text_array_free(array, made);
      return DADOZ_NOMEM;
    }
    ++made;
    last = subgroup;
  }
  // At most one run per component, and a group holds at most 65535.
  if (count != nullptr) *count = static_cast<std::uint16_t>(made);
  if (made == 0) return DADOZ_OK;
  if (names != nullptr) {
    *names = array;
  } else {
    text_array_free(array, made);
  }
  return DADOZ_OK;
}

std::int32_t count_components(MapHandle *map, const char *group_name, const char *subgroup,
                              std::uint16_t *count, char **err) {
  clear_err(err);
  if (count != nullptr) *count = 0;
  Group *group = map_find_group(map, group_name);
  if (group == nullptr) return fail(DADOZ_MSG_GROUP_NOT_FOUND, DADOZ_GROUP_NOT_FOUND, err);
  const std::uint32_t found = group_count_components(library_context(), group, subgroup);
  if (count != nullptr) *count = static_cast<std::uint16_t>(found);
  return DADOZ_OK;
}

// A group made by insertion: named by the base name of the group text, with
// its directory parts. Not yet part of the map (see publish_group).
Group *make_group(Context *context, MapHandle *map, const char *group_text) {
  if (map->count == kBiListMaxCount) return nullptr;
  const PathParts parts = path_split(group_text);
  String *name = namespace_intern(context, map->names, string_new(context, parts.base.c_str()));
  if (name == nullptr) return nullptr;
  String *first_dir = string_new(context, parts.first_dir.c_str());
  String *second_dir = string_new(context, parts.second_dir.c_str());
  if (first_dir == nullptr || second_dir == nullptr) {
    string_release(context, first_dir);
    string_release(context, second_dir);
    return nullptr;
  }
  return group_create(context, name, first_dir, second_dir);
}

// Appends a group made by make_group() to the map, where it is found by its
// name from now on. False (the map as it was, the group still the caller's)
// when memory runs out.
bool publish_group(Context *context, MapHandle *map, Group *group) {
  if (!map->index.reserve_one()) return false;
  BiNode *cursor = map->groups->cursor;
  BiNode *node = bilist_append(context, map->groups, group);
  if (node == nullptr) return false;
  if (!namespace_bind(context, map->names, group->name, group)) {
    // Take the node out again, leaving the cursor where it was.
    map->groups->cursor = node;
    bilist_remove(context, map->groups, nullptr);
    map->groups->cursor = cursor;
    return false;
  }
  // From here on the name space owns the group.
  map->index.add(string_text(context, group->name), group->name->hash,
                 group);  // room was made above
  ++map->count;
  return true;
}

Number *number_or_absent(Context *context, const char *text, bool *no_memory) {
  std::uint32_t value = 0;
  if (text == nullptr || !number_parse(text, &value)) return nullptr;
  Number *number = number_new(context, value);
  if (number == nullptr) *no_memory = true;
  return number;
}

std::int32_t insert_component(MapHandle *map, const char *group_name, const char *subgroup,
                              std::uint16_t *index, const char *source, const char *destination,
                              const char *size, const char *start_disk, const char *total_disks,
                              const char *icon, const char *program_group, const char *item,
                              const char *command) {
  if (index != nullptr) *index = 0;
  if (map == nullptr) return DADOZ_MAP_NULL_HANDLE;
  Context *context = library_context();
  // The component is made first, so running out of memory changes nothing.
  bool no_memory = false;
  Number *start = number_or_absent(context, start_disk, &no_memory);
  Number *total = number_or_absent(context, total_disks, &no_memory);
  Number *icon_number = number_or_absent(context, icon, &no_memory);
  Number *size_number = number_or_absent(context, size, &no_memory);
  String *group_text = string_new(context, program_group);
  String *item_text = string_new(context, item);
  String *command_text = string_new(context, command);
  String *subgroup_text = string_new(context, subgroup);
  String *source_text = string_new(context, source);
  String *destination_text = string_new(context, destination);
  if (no_memory || group_text == nullptr || item_text == nullptr || command_text == nullptr ||
      subgroup_text == nullptr || source_text == nullptr || destination_text == nullptr) {
    for (Number *number : {start, total, icon_number, size_number}) number_release(context, number);
    for (String *string :
         {group_text, item_text, command_text, subgroup_text, source_text, destination_text}) {
      string_release(context, string);
    }
    return DADOZ_NOMEM;
  }
  SystemComponent *system = system_component_create(context, start, total, icon_number, group_text,
                                                    item_text, command_text);
  if (system == nullptr) {
    string_release(context, subgroup_text);
    string_release(context, source_text);
    string_release(context, destination_text);
    number_release(context, size_number);
    return DADOZ_NOMEM;
  }
  Component *component =
      component_create(context, subgroup_text, source_text, destination_text, size_number,
                       value_nothing(), value_nothing(), value_nothing(), system);
  if (component == nullptr) return DADOZ_NOMEM;

  // A new group gets its component before it becomes part of the map, so
  // running out of memory leaves no empty group behind.
  Group *group = map_find_group(map, group_name);
  const bool fresh = group == nullptr;
  if (fresh) group = make_group(context, map, group_name);
  if (group == nullptr) {
    component_release(context, component);
    return DADOZ_NOMEM;
  }
  const std::uint32_t equal = fresh ? 0 : group_find_last_component(context, group, subgroup);
  const std::int32_t rc = equal > 0 ? group_insert_component(context, group, component)
                                    : group_append_component(context, map->names, group, component);
  if (rc != 0) {
    component_release(context, component);
    if (fresh) group_release(context, group);
    return DADOZ_NOMEM;
  }
  if (fresh && !publish_group(context, map, group)) {
    group_release(context, group);  // with the component
    return DADOZ_NOMEM;
  }
  map->modified = 1;
  if (index != nullptr) *index = static_cast<std::uint16_t>(equal + 1);
  return DADOZ_OK;
}

std::int32_t delete_component(MapHandle *map, const char *group_name, const char *subgroup,
                              std::uint16_t n, char **err) {
  clear_err(err);
  Context *context = library_context();
  Group *group = map_find_group(map, group_name);
  if (group == nullptr) return fail(DADOZ_MSG_GROUP_NOT_FOUND, DADOZ_GROUP_NOT_FOUND, err);
  if (n == 0) return DADOZ_OK;
  if (group_find_component(context, group, subgroup, n) == nullptr) return DADOZ_OK;
  group_remove_component(context, group);
  map->modified = 1;
  return DADOZ_OK;
}

}  // namespace
}  // namespace dadoz

using dadoz::guarded;
using dadoz::library_context;

extern "C" {

DADOZ_API ekdx_map *DADOZ_CALL ekdxml(const char *path, char **err, int32_t platform_code) {
  if (err != nullptr) *err = nullptr;
  dadoz::Context *context = library_context();
  if (context == nullptr) return nullptr;
  try {
    return dadoz::map_load(context, path, err, platform_code);
  } catch (...) {
    dadoz::set_error_text(DADOZ_MSG_NOMEM, err);
    return nullptr;
  }
}

DADOZ_API int32_t DADOZ_CALL ekdxmgln(ekdx_map *map, char ***names, uint16_t *count, char **err) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM,
                 [&] { return dadoz::list_groups(map, names, count, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxmsgln(ekdx_map *map, const char *group, char ***names,
                                       uint16_t *count, char **err) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM,
                 [&] { return dadoz::list_subgroups(map, group, names, count, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxmgn(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t *count, char **err) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM,
                 [&] { return dadoz::count_components(map, group, subgroup, count, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxmi(ekdx_map *map, const char *group, const char *subgroup,
                                    uint16_t *index, const char *source, const char *destination,
                                    const char *size, const char *start_disk,
                                    const char *total_disks, const char *icon,
                                    const char *program_group, const char *item,
                                    const char *command, const char *extra1, const char *extra2) {
  (void)extra1;
  (void)extra2;
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] {
    return dadoz::insert_component(map, group, subgroup, index, source, destination, size,
                                   start_disk, total_disks, icon, program_group, item, command);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxmd(ekdx_map *map, const char *group, const char *subgroup,
                                    uint16_t n, char **err) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM,
                 [&] { return dadoz::delete_component(map, group, subgroup, n, err); });
}

#define DADOZ_MAP_GETTER(name, field)                                                       \
  DADOZ_API int32_t DADOZ_CALL name(ekdx_map *map, const char *group, const char *subgroup, \
                                    uint16_t n, char **out, char **err) {                   \
    return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] {                                          \
      return dadoz::get_field(map, group, subgroup, n, out, err, dadoz::Field::field);      \
    });                                                                                     \
  }
#define DADOZ_MAP_SETTER(name, field)                                                       \
  DADOZ_API int32_t DADOZ_CALL name(ekdx_map *map, const char *group, const char *subgroup, \
                                    uint16_t n, const char *text, char **err) {             \
    return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] {                                          \
      return dadoz::set_field(map, group, subgroup, n, text, err, dadoz::Field::field);     \
    });                                                                                     \
  }

DADOZ_MAP_GETTER(ekdxmgs, source)
DADOZ_MAP_GETTER(ekdxmgd, destination)
DADOZ_MAP_GETTER(ekdxmgz, size)
DADOZ_MAP_GETTER(ekdxmgi, instantiate)
DADOZ_MAP_GETTER(ekdxmga, append)
DADOZ_MAP_GETTER(ekdxmgp, compress)
DADOZ_MAP_SETTER(ekdxmss, source)
DADOZ_MAP_SETTER(ekdxmsd, destination)
DADOZ_MAP_SETTER(ekdxmsz, size)
DADOZ_MAP_SETTER(ekdxmsi, instantiate)
DADOZ_MAP_SETTER(ekdxmsa, append)
DADOZ_MAP_SETTER(ekdxmsp, compress)

DADOZ_API int32_t DADOZ_CALL ekdxms(ekdx_map *map) {
  if (map == nullptr) return DADOZ_MAP_NULL_HANDLE;
  // A save that runs out of memory gives the writer's code at every step,
  // also where the path is joined again.
  return guarded(dadoz::kFileNoMemory, DADOZ_IO,
                 [&] { return dadoz::map_save(library_context(), map); });
}

DADOZ_API int32_t DADOZ_CALL ekdxmr(ekdx_map *map) {
  if (map == nullptr) return DADOZ_MAP_NULL_HANDLE;
  return guarded(DADOZ_OK, DADOZ_OK, [&] {
    dadoz::map_release(library_context(), map);
    return DADOZ_OK;
  });
}

}  // extern "C"
