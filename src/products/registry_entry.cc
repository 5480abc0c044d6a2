#include "products/registry_entry.h"

#include <cstring>

#include "products/record_tokens.h"
#include "runtime/context.h"
#include "runtime/value_ops.h"
#include "syntax/output_file.h"
#include "syntax/readback.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"
#include "syntax/writer.h"

namespace dadoz {
namespace {

void release_entry_value(Context *context, Value value) {
  registry_entry_release(context, static_cast<RegistryEntry *>(value));
}

const char *entry_name_value(Context *context, Value value) {
  auto *entry = static_cast<RegistryEntry *>(value);
  return entry == nullptr ? nullptr : string_text(context, entry->name);
}

std::uint16_t saturate(std::size_t width) {
  return width > UINT16_MAX ? UINT16_MAX : static_cast<std::uint16_t>(width);
}

// The values taken for one record so far; released unless handed over.
struct Taken {
  Context *context;
  Number *number = nullptr;
  String *name = nullptr;  // atoms: never released here
  String *parent = nullptr;
  String *filename = nullptr;
  String *version = nullptr;
  String *label = nullptr;
  Number *size = nullptr;
  Date *date = nullptr;
  ListCell *references = nullptr;
  String *description = nullptr;
  // Set once registry_entry_create has taken every value over.
  bool handed_over = false;

  ~Taken() {
    if (handed_over) return;
    number_release(context, number);
    string_release(context, filename);
    string_release(context, version);
    string_release(context, label);
    number_release(context, size);
    date_release(context, date);
    if (references != nullptr) list_release(context, references, true, nullptr);
    string_release(context, description);
  }
};

std::size_t references_width(Context *context, ListCell *references) {
  if (references == nullptr) return 0;
  std::size_t width = 2;
  bool first = true;
  for (ListCell *cell = references; !list_is_end(context, cell); cell = cell->tail) {
    const char *name = registry_reference_name(context, cell->head);
    if (!first) ++width;
    first = false;
    if (name != nullptr) width += std::strlen(name);
  }
  return width;
}

std::int32_t write_references(Context *context, OutputFile *output, ListCell *references,
                              std::uint16_t width) {
  if (references == nullptr) return write_blanks(output, width);
  std::size_t written = 2;
  if (const std::int32_t code = write_char(output, '[')) return code;
  bool first = true;
  for (ListCell *cell = references; !list_is_end(context, cell); cell = cell->tail) {
    if (!first) {
      if (const std::int32_t code = write_char(output, ',')) return code;
      ++written;
    }
    first = false;
    const char *name = registry_reference_name(context, cell->head);
    if (const std::int32_t code = write_text(output, name)) return code;
    if (name != nullptr) written += std::strlen(name);
  }
  if (const std::int32_t code = write_char(output, ']')) return code;
  return written < width ? write_blanks(output, static_cast<std::uint16_t>(width - written)) : 0;
}

std::int32_t write_date(OutputFile *output, const Date *date, std::uint16_t width) {
  char text[kDateTextSize];
  const std::uint16_t length = date_to_text(date, text);
  const std::size_t written = length == 0 ? 0 : length + 2u;
  if (written < width) {
    if (const std::int32_t code = write_blanks(output, static_cast<std::uint16_t>(width - written)))
      return code;
  }
  if (length == 0) return 0;
  if (const std::int32_t code = write_char(output, '"')) return code;
  if (const std::int32_t code = write_text(output, text)) return code;
  return write_char(output, '"');
}

}  // namespace

std::optional<std::uint32_t> registry_mode_of(ModeSource source) noexcept {
  if (!source) return std::nullopt;
  switch (*source) {
    case 0:
    case 1:
      return 0u;
    case 2:
      return 2u;
    case 4:
      return 1u;
    default:
      return std::nullopt;
  }
}

void registry_entry_register_type() noexcept {
  value_ops_register(ValueType::Registry, release_entry_value, entry_name_value);
}

RegistryEntry *registry_entry_create(Context *context, String *name, Number *number, String *parent,
                                     String *filename, String *version, String *label, Number *size,
                                     Date *date, ListCell *references, bool visible, bool open,
                                     String *description, ModeSource mode_source) noexcept {
  RegistryEntry *entry =
      context == nullptr
          ? nullptr
          : static_cast<RegistryEntry *>(cell_alloc(context, sizeof(RegistryEntry), "registry"));
  const std::optional<std::uint32_t> mode_value = registry_mode_of(mode_source);
  Number *mode = nullptr;
  if (entry != nullptr && mode_value) {
    mode = number_new(context, *mode_value);
    if (mode == nullptr) {
      cell_release(context, entry);
      entry = nullptr;
    }
  }
  if (entry == nullptr) {
    number_release(context, number);
    string_release(context, filename);
    string_release(context, version);
    string_release(context, label);
    number_release(context, size);
    date_release(context, date);
    if (references != nullptr) list_release(context, references, true, nullptr);
    string_release(context, description);
    return nullptr;
  }
  give_type(context, ValueType::Registry, entry, false);
  *entry = RegistryEntry{name, number,     parent,  filename, version,     label, size,
                         date, references, visible, open,     description, mode,  0};
  return entry;
}

void registry_entry_release(Context *context, RegistryEntry *entry) noexcept {
  if (entry == nullptr) return;
  number_release(context, entry->number);
  string_release(context, entry->filename);
  string_release(context, entry->version);
  string_release(context, entry->label);
  number_release(context, entry->size);
  date_release(context, entry->date);
  if (entry->references != nullptr) list_release(context, entry->references, true, nullptr);
  string_release(context, entry->description);
  number_release(context, entry->mode);
  cell_release(context, entry);
}

ListCell *reference_list_read(Context *context, TokenStream *stream) noexcept {
  Value token = token_next(context, stream);
  if (!token_is_open_bracket(context, token)) {
    token_release(context, token);
    return nullptr;
  }
  ListCell *list = list_new(context);
  if (list == nullptr) return nullptr;
  auto give_up = [&] {
    token_release(context, token);
    list_release(context, list, true, nullptr);
    return nullptr;
  };
  token = token_next(context, stream);
  if (token_is_close_bracket(context, token)) return list;
  for (;;) {
    if (!token_is_name(context, token)) return give_up();
    ListCell *longer = list_cons(context, unbox(token), list);
    if (longer == nullptr) return give_up();
    list = longer;
    token = token_next(context, stream);
    if (token_is_close_bracket(context, token)) return list;
    if (!token_is_comma(context, token)) return give_up();
    token = token_next(context, stream);
  }
}

RegistryEntry *registry_entry_read(Context *context, TokenStream *stream, ModeSource mode_source,
                                   RegistryReadStop *stop) noexcept {
  RegistryReadStop ignored;
  if (stop == nullptr) stop = &ignored;
  *stop = RegistryReadStop::misfit;
  Taken taken{context};

  RecordTokens tokens{context, stream};
  Value &token = tokens.token;

  bool at_end = false;
  if (!tokens.take_first(&taken.number, &at_end)) {
    if (at_end) *stop = RegistryReadStop::end;
    return nullptr;
  }

  String *date_text = nullptr;
  if (!tokens.take_name(&taken.name) || !tokens.take_name(&taken.parent) ||
      !tokens.take_string(&taken.filename) || !tokens.take_string(&taken.version) ||
      !tokens.take_string(&taken.label) || !tokens.take_number(&taken.size) ||
      !tokens.take_string(&date_text)) {
    return nullptr;
  }
  taken.date = date_from_text(context, string_text(context, date_text));
  string_release(context, date_text);
  if (taken.date == nullptr) return nullptr;
  taken.references = reference_list_read(context, stream);
  if (taken.references == nullptr || !tokens.take_string(&taken.description)) return nullptr;
  if (!tokens.next(token_is_boolean)) return nullptr;
  const bool first_flag = unbox(token) != nullptr;

  bool visible = true;
  bool open = first_flag;
  token = token_next(context, stream);
  const bool two_flags = token_is_boolean(context, token);
  if (two_flags) {
    visible = first_flag;
    open = unbox(token) != nullptr;
  }

  RegistryEntry *entry = registry_entry_create(
      context, taken.name, taken.number, taken.parent, taken.filename, taken.version, taken.label,
      taken.size, taken.date, taken.references, visible, open, taken.description, mode_source);
  // registry_entry_create took every value over, whatever its result.
  taken.handed_over = true;
  if (!two_flags && !token_is_end(context, token)) {
    // The token starts the next record; when there is no entry, reading
    // ends here and the token is not wanted.
    if (entry != nullptr)
      token_push_back(context, stream);
    else
      token_release(context, token);
  }
  if (entry != nullptr) *stop = RegistryReadStop::none;
  return entry;
}

const char *registry_reference_name(Context *context, Value element) noexcept {
  if (is_special(element)) return nullptr;
  if (type_of(element) == ValueType::Registry) {
    return string_text(context, static_cast<RegistryEntry *>(element)->name);
  }
  if (type_of(element) == ValueType::Atom || type_of(element) == ValueType::String) {
    return string_text(context, static_cast<String *>(element));
  }
  return nullptr;
}

void registry_entry_column_widths(Context *context, const RegistryEntry *entry,
                                  RegistryWidths widths) noexcept {
  char date_text[kDateTextSize];
  const std::uint16_t date_length = date_to_text(entry->date, date_text);
  widths[0] = width_of_number(context, entry->number);
  widths[1] = width_of_atom(context, entry->name);
  widths[2] = width_of_atom(context, entry->parent);
  widths[3] = width_of_string(context, entry->filename, true);
  widths[4] = width_of_string(context, entry->version, true);
  widths[5] = width_of_string(context, entry->label, true);
  widths[6] = width_of_number(context, entry->size);
  widths[7] = date_length == 0 ? 0 : static_cast<std::uint16_t>(date_length + 2);
  widths[8] = saturate(references_width(context, entry->references));
  widths[9] = width_of_string(context, entry->description, true);
  widths[10] = width_of_boolean(context, value_from_bool(entry->open));
}

std::int32_t registry_entry_write(Context *context, OutputFile *output, const RegistryEntry *entry,
                                  const RegistryWidths widths) noexcept {
  if (context == nullptr) return 5;
  for (int i = 0; i < kRegistryColumns; ++i) {
    std::int32_t code = 0;
    switch (i) {
      case 0:
        code = write_number(context, output, entry->number, widths[i]);
        break;
      case 1:
        code = write_atom(context, output, entry->name, widths[i]);
        break;
      case 2:
        code = write_atom(context, output, entry->parent, widths[i]);
        break;
      case 3:
        code = write_string(context, output, entry->filename, widths[i], true);
        break;
      case 4:
        code = write_string(context, output, entry->version, widths[i], true);
        break;
      case 5:
        code = write_string(context, output, entry->label, widths[i], true);
        break;
      case 6:
        code = write_number(context, output, entry->size, widths[i]);
        break;
      case 7:
        code = write_date(output, entry->date, widths[i]);
        break;
      case 8:
        code = write_references(context, output, entry->references, widths[i]);
        break;
      case 9:
        code = write_string(context, output, entry->description, widths[i], true);
        break;
      case 10:
        code = write_boolean(context, output, value_from_bool(entry->open), widths[i]);
        break;
    }
    if (code != 0) return code;
    if ((code = write_space(output)) != 0) return code;
  }
  return 0;
}

bool registry_entry_writable(Context *context, const RegistryEntry *entry) noexcept {
  if (entry == nullptr) return false;
  if (entry->number == nullptr || entry->size == nullptr) return false;
  if (!name_reads_back(context, entry->name) || !name_reads_back(context, entry->parent)) {
    return false;
  }
  for (const String *string : {entry->filename, entry->version, entry->label, entry->description}) {
    if (!string_reads_back(context, string)) return false;
  }
  char date_text[kDateTextSize];
  if (date_to_text(entry->date, date_text) == 0) return false;
  if (entry->references == nullptr) return false;
  for (ListCell *cell = entry->references; !list_is_end(context, cell); cell = cell->tail) {
    Value element = cell->head;
    const String *name = nullptr;
    if (!is_special(element) && type_of(element) == ValueType::Registry) {
      name = static_cast<RegistryEntry *>(element)->name;
    } else if (!is_special(element) && type_of(element) == ValueType::Atom) {
      name = static_cast<String *>(element);
    }
    if (!name_reads_back(context, name)) return false;
  }
  return true;
}

}  // namespace dadoz
