// Registry entries: one installed product of a registry file.
//
// An entry is a cell (tag "registry", value type Registry). In the file an
// entry is eleven or twelve tokens in this order (white space, line breaks
// and comments between them do not matter):
//
//   number name parent "filename" "version" "interface label" size "date"
//   [references] "description" flag [flag]
//
// number and size are unsigned numbers, name and parent names, the date a
// text in the layout of products/date.h, the references a bracketed list of
// names separated by commas, the flags true or false. With two flags they are
// visible and open; with one it is open and visible is true. No %NAME%
// expansion is done in a registry file.
//
// Ownership: an entry owns its numbers, strings, date, mode and the cells of
// its reference list (not what they refer to). Its name and parent are atoms
// of the file's name space.
#pragma once

#include <cstdint>
#include <optional>

#include "products/date.h"
#include "runtime/list.h"
#include "runtime/number.h"
#include "runtime/string_value.h"

namespace dadoz {

struct Context;
struct OutputFile;
struct TokenStream;

struct RegistryEntry {
  String *name;    // atom
  Number *number;  // absent: null
  String *parent;  // atom
  String *filename;
  String *version;
  String *label;  // the interface label
  Number *size;   // absent: null
  Date *date;     // absent: null
  // After reading: the atoms written in the file, last first. Once the file
  // has resolved them: the entries referred to, in written order.
  ListCell *references;
  bool visible;
  bool open;
  String *description;
  Number *mode;  // derived from the mode source; absent: null
  // How many reference-list cells of the file point at this entry.
  std::uint32_t referrers;
};

// The mode source: where the registry file lives (0 a home registry with no
// shared home, 1 a home registry with a shared home configured, 2 a client
// registry), or whatever number a caller inserts; nullopt when absent.
using ModeSource = std::optional<std::uint32_t>;

// The mode a source gives: 0 and 1 give 0, 2 gives 2, 4 gives 1; any other
// number, or an absent source, gives an absent mode (nullopt).
std::optional<std::uint32_t> registry_mode_of(ModeSource source) noexcept;

// The eleven columns of the written table, in order.
inline constexpr int kRegistryColumns = 11;
using RegistryWidths = std::uint16_t[kRegistryColumns];

// Registers the entry's release and name with the value runtime. Idempotent.
void registry_entry_register_type() noexcept;

// Makes an entry of the values, in this order; the mode comes from
// `mode_source` (registry_mode_of). All values are taken over: on success
// the entry owns them, on failure (no memory, no context) they have been
// released (the atoms and what the references point at are left alone) and
// the result is null.
RegistryEntry *registry_entry_create(Context *context, String *name, Number *number, String *parent,
                                     String *filename, String *version, String *label, Number *size,
                                     Date *date, ListCell *references, bool visible, bool open,
                                     String *description, ModeSource mode_source) noexcept;

// Releases what the entry owns (its reference list cells too), then the
// entry. Null does nothing.
void registry_entry_release(Context *context, RegistryEntry *entry) noexcept;

// Reads "[" then "]" or names separated by "," and closed by "]". The list
// holds the atoms in the reverse of their written order. Null when the
// tokens do not form such a list (the token that did not fit is released)
// or memory runs out.
ListCell *reference_list_read(Context *context, TokenStream *stream) noexcept;

// Why registry_entry_read() gave no entry.
enum class RegistryReadStop : std::uint8_t {
  none,    // an entry was read
  end,     // the end of the input, where a record would start
  misfit,  // a record that does not fit (or memory ran out)
};

// Reads the next entry, giving it the mode of `mode_source`. Null at the end
// of the input or at the first record that does not fit (everything taken
// for it released); *stop says which. A record with one flag gives back the
// token that followed it, so the next record starts with it.
RegistryEntry *registry_entry_read(Context *context, TokenStream *stream, ModeSource mode_source,
                                   RegistryReadStop *stop = nullptr) noexcept;

// The name of a reference-list element: the entry's name for an entry, the
// text for an atom; null otherwise.
const char *registry_reference_name(Context *context, Value element) noexcept;

// The printed widths of the eleven columns of one entry: digits of numbers,
// the length of names and flags, the length plus 2 of texts and the date,
// for the references 2 plus the names plus one per comma; 0 for an absent
// value.
void registry_entry_column_widths(Context *context, const RegistryEntry *entry,
                                  RegistryWidths widths) noexcept;

// Writes one entry's line without its line end: every column padded to its
// width and followed by one space, the last too. Numbers and the date are
// right-aligned, the rest left-aligned; the visible flag is not written. 0,
// or the writer's code (29) at the first failing character (5 without a
// context).
std::int32_t registry_entry_write(Context *context, OutputFile *output, const RegistryEntry *entry,
                                  const RegistryWidths widths) noexcept;

// True when the entry is written in a form that reads back as the same
// entry (apart from the visible flag, which is not written): name, parent
// and every referred name are names that are not keywords, number, size and
// date are present and the date can be written, every text is present with
// no double quote, no carriage return before a line feed and at most 2048
// characters.
bool registry_entry_writable(Context *context, const RegistryEntry *entry) noexcept;

}  // namespace dadoz
