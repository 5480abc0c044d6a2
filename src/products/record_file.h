// What the product and registry files share: a file read as a token stream
// of records and written back as an aligned table, held by a handle of one
// shape.
//
// A family's handle embeds a RecordFile and adds what is its own. The
// family's load calls record_file_open(), reads its records with the
// reader (file->reader, names interned in file->names) and puts each item in
// file->items, marking file->partial when reading stopped at a record that
// does not fit. Its save calls record_file_save() with two functions of its
// own: one that tells whether every item can be written back as it is held,
// and one that writes the table. Its release calls record_file_close() with
// the item release.
//
// The file is named by its four path parts (directory parts, base name,
// extension); each part is at most kRecordFilePartMax characters. The
// recorded fingerprint (time at full precision, size, identity, and a
// content hash when the time is too recent to trust) is taken at load and
// after every save; a save refuses when the file on disk no longer has it.
// A save writes a new file beside the old one and renames it into place.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "products/record_list.h"

#include "runtime/cell.h"
#include "runtime/string_value.h"

namespace dadoz {

struct Context;
struct Namespace;
struct OutputFile;
struct SymbolTable;
struct TokenStream;

inline constexpr std::size_t kRecordFilePartMax = 1023;

struct RecordFile {
  TokenStream *reader = nullptr;  // owns nothing of the tables below
  Namespace *names = nullptr;     // atoms and bindings of the file
  SymbolTable *quoted = nullptr;  // quoted symbols
  char *file_name = nullptr;      // the path as given to the load
  char *parts[4] = {};            // first dir, second dir, base name, extension
  char *full_name = nullptr;      // the parts joined: the file opened and saved
  FileFingerprint recorded;       // at load and after every save
  std::uint16_t modified = 0;     // set by every change; never cleared
  bool partial = false;           // the load stopped at a record that does not fit
  RecordList items;               // the items in file order, indexed by name
  char *created = nullptr;        // native name of the file this load created, until it ends
  CellArena cells;                // the cells the load made (released last, by the close)
};

// Appends `item` to the file's items under `name`, an atom of the file's
// name space, with the hash and length the atom holds. As
// RecordList::append otherwise.
inline RecordNode *record_file_append(RecordFile *file, const String *name, void *item) noexcept {
  if (name == nullptr) return file->items.append(nullptr, item);
  return file->items.append(name->text, name->length, name->hash, item);
}

// Why record_file_open() failed.
enum class RecordFileOpen : std::uint8_t {
  ok,
  cannot_open,  // not opened even after creating it; a path part too long; or no file name
  no_memory,    // no memory for the copy of the path
  no_status,    // the file's status cannot be read
};

// Opens `path` for `file` (a RecordFile with nothing in it): a fresh name
// space of 57 buckets and quoted-symbol table of 7, the path copied and
// split into its four parts, the token stream opened on them. A file that
// does not exist is created empty and opened again; a file that exists but
// cannot be read is left alone (cannot_open). Then the fingerprint is
// recorded. On failure everything made here is released again and `file`
// is as it was given.
RecordFileOpen record_file_open(Context *context, RecordFile *file, const char *path) noexcept;

// Ends a load that succeeded in opening the file: `keep` false removes the
// file again when the load created it (a failed load leaves no file behind).
void record_file_load_done(RecordFile *file, bool keep) noexcept;

// Releases what record_file_open() made and every item, through
// `release_item`, with its node.
using RecordItemRelease = void (*)(Context *context, void *item);
void record_file_close(Context *context, RecordFile *file, RecordItemRelease release_item) noexcept;

// The family's part of a save.
struct RecordFileFormat {
  // True when every item is written in a form that reads back the same.
  bool (*writable)(Context *context, RecordFile *file);
  // Writes the whole table; 0 or the writer's first failing code.
  std::int32_t (*write)(Context *context, RecordFile *file, OutputFile *output);
  // The code for a file changed on disk since the load or the last save.
  std::int32_t changed_code;
};

// The save's codes of this library's own (see dadoz.h).
inline constexpr std::int32_t kRecordFileStatusFailed = 1001;
inline constexpr std::int32_t kRecordFileUnwritable = 1040;
inline constexpr std::int32_t kRecordFilePartial = 1041;

// Saves the file:
//   1. nothing changed (modified clear): 0, the file untouched;
//   2. its status cannot be read: 1001; it changed on disk: changed_code;
//   3. the load stopped at a record that does not fit: 1041;
//   4. an item cannot be written back: 1040;
//   5. the table is written to a new file beside the old one; a failure to
//      open, write or put it in place gives the writer's code and leaves the
//      old file whole;
//   6. the new fingerprint is recorded (1001 when it cannot be read).
// Steps 2 to 4 touch nothing.
std::int32_t record_file_save(Context *context, RecordFile *file,
                              const RecordFileFormat &format) noexcept;

}  // namespace dadoz
