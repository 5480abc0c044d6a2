#include "products/record_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/native_path.h"
#include "platform/os_file.h"
#include "platform/paths.h"
#include "runtime/alloc.h"
#include "runtime/namespace.h"
#include "runtime/symbol_table.h"
#include "runtime/value_ops.h"
#include "syntax/output_file.h"
#include "syntax/path_join.h"
#include "syntax/token_stream.h"

namespace dadoz {
namespace {

PathParts parts_of(const RecordFile *file) {
  return PathParts{file->parts[0], file->parts[1], file->parts[2], file->parts[3]};
}

char *copy_text(const char *text) {
  const std::size_t length = std::strlen(text);
  char *copy = static_cast<char *>(mem_alloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

void release_names(Context *context, RecordFile *file) {
  token_stream_close(context, file->reader);
  file->reader = nullptr;
  if (file->names != nullptr) {
    namespace_release(context, file->names, string_release_value, value_release);
  }
  file->names = nullptr;
  if (file->quoted != nullptr) symtab_release(context, file->quoted, string_release_value);
  file->quoted = nullptr;
}

void release_paths(RecordFile *file) {
  mem_free(file->file_name);
  file->file_name = nullptr;
  for (char *&part : file->parts) {
    mem_free(part);
    part = nullptr;
  }
  mem_free(file->full_name);
  file->full_name = nullptr;
}

// True when nothing at all is at `name` (so creating it destroys nothing).
bool file_missing(const char *name) {
  const std::string native = native_path(name);
  errno = 0;
  std::FILE *f = std::fopen(native.c_str(), "rb");
  if (f != nullptr) {
    std::fclose(f);
    return false;
  }
  return errno == ENOENT;
}

bool create_empty(const PathParts &parts) {
  OutputFile *output = nullptr;
  if (output_open(parts, &output) != 0) return false;
  return output_close(output, true) == 0;
}

}  // namespace

RecordFileOpen record_file_open(Context *context, RecordFile *file, const char *path) noexcept {
  if (path == nullptr) path = "";
  const std::size_t length = std::strlen(path);

  // The path and its parts.
  file->file_name = copy_text(path);
  bool parts_made = file->file_name != nullptr;
  for (char *&part : file->parts) {
    part = static_cast<char *>(mem_alloc(length + 1));
    parts_made = parts_made && part != nullptr;
  }
  if (!parts_made) {
    release_paths(file);
    return RecordFileOpen::no_memory;
  }
  path_split(path, file->parts[0], file->parts[1], file->parts[2], file->parts[3]);
  path_keep_final_dot(path, file->parts[2], file->parts[3]);
  for (const char *part : file->parts) {
    if (std::strlen(part) > kRecordFilePartMax) {
      release_paths(file);
      return RecordFileOpen::cannot_open;
    }
  }
  // A path without a base name or an extension names no file but a
  // directory or a drive ("x\.", "C:", "."); its joined parts would name
  // another file (x), or, all empty, the standard input.
  if (file->parts[2][0] == '\0' && file->parts[3][0] == '\0') {
    release_paths(file);
    return RecordFileOpen::cannot_open;
  }
  file->full_name = path_join(file->parts[0], file->parts[1], file->parts[2], file->parts[3]);
  if (file->full_name == nullptr) {
    release_paths(file);
    return RecordFileOpen::no_memory;
  }

  // The tables and the stream. The file's fingerprint is taken before it is
  // read, so that a change another program makes while it is read is seen by
  // the save.
  std::int32_t status = kFileIoError;
  // A stream that could not be opened for want of memory says nothing of
  // the file: that load fails as out of memory, not as a file that cannot
  // be opened.
  const std::uint64_t refused = mem_failures();
  bool out_of_memory = false;
  file->names = namespace_create(context, nullptr, kNamespaceBuckets);
  file->quoted = symtab_create(context, kQuotedSymbolBuckets);
  if (file->names != nullptr && file->quoted != nullptr) {
    try {
      const PathParts parts = parts_of(file);
      status = file_fingerprint(file->full_name, &file->recorded);
      file->reader = token_stream_open(context, file->quoted, file->names, parts);
      if (file->reader == nullptr && !path_parts_empty(parts) && file_missing(file->full_name)) {
        // Its native name is kept first, so that a load failing later can
        // remove the file again even when no memory is left: the file a
        // link to no file names, which the creation makes, not the link.
        file->created = copy_text(os_file::resolve_target(native_path(file->full_name)).c_str());
        if (file->created != nullptr && create_empty(parts)) {
          status = file_fingerprint(file->full_name, &file->recorded);
          file->reader = token_stream_open(context, file->quoted, file->names, parts);
        } else {
          mem_free(file->created);
          file->created = nullptr;
        }
      }
    } catch (const std::bad_alloc &) {
      file->reader = nullptr;
      out_of_memory = true;
    }
  }
  if (file->reader == nullptr) {
    out_of_memory = out_of_memory || mem_failures() != refused;
    record_file_load_done(file, false);
    release_names(context, file);
    release_paths(file);
    return out_of_memory ? RecordFileOpen::no_memory : RecordFileOpen::cannot_open;
  }

  // A file that another program made between the look and the read.
  if (status != 0 && status != kFileNoMemory) {
    status = file_fingerprint(file->full_name, &file->recorded);
  }
  if (status != 0) {
    record_file_load_done(file, false);
    release_names(context, file);
    release_paths(file);
    return status == kFileNoMemory ? RecordFileOpen::no_memory : RecordFileOpen::no_status;
  }
  file->modified = 0;
  file->partial = false;
  // Room in the name table for a name per 128 bytes of file (a record of
  // these files is longer and brings about one new name), so that it does
  // not grow step by step through the load. Without the memory it grows as
  // it goes (the load sees the refused call and fails).
  const std::uint64_t names = file->recorded.size / 128;
  const std::size_t room = names < kRecordListMax ? names : kRecordListMax;
  symtab_reserve(file->names->atoms, room);
  file->items.reserve(room);
  return RecordFileOpen::ok;
}

void record_file_load_done(RecordFile *file, bool keep) noexcept {
  if (file->created != nullptr && !keep) std::remove(file->created);
  mem_free(file->created);
  file->created = nullptr;
}

void record_file_close(Context *context, RecordFile *file,
                       RecordItemRelease release_item) noexcept {
  record_file_load_done(file, true);
  // The items are released in file order; then the nodes and the index go
  // all at once, not one unlinking at a time.
  if (release_item != nullptr) {
    for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
      release_item(context, node->item);
    }
  }
  file->items.~RecordList();
  new (&file->items) RecordList();
  release_names(context, file);
  release_paths(file);
  // Every cell of the load has been released above.
  cell_arena_release(&file->cells);
}

std::int32_t record_file_save(Context *context, RecordFile *file,
                              const RecordFileFormat &format) noexcept {
  if (file->modified == 0) return 0;

  FileFingerprint now;
  if (const std::int32_t status = file_fingerprint(file->full_name, &now)) {
    return status == kFileNoMemory ? kFileNoMemory : kRecordFileStatusFailed;
  }
  bool same = false;
  if (const std::int32_t status = file_compare(file->full_name, file->recorded, &same)) {
    return status == kFileNoMemory ? kFileNoMemory : kRecordFileStatusFailed;
  }
  if (!same) return format.changed_code;
  if (file->partial) return kRecordFilePartial;
  if (!format.writable(context, file)) return kRecordFileUnwritable;

  OutputFile *output = nullptr;
  std::int32_t code = 0;
  try {
    code = output_open(parts_of(file), &output);
  } catch (const std::bad_alloc &) {
    code = 5;
  }
  if (code != 0) return code;
  code = format.write(context, file, output);
  if (code != 0) {
    output_close(output, false);
    return code;
  }
  code = output_close(output, true, &now);
  if (code != 0) return code;

  // The commit records the new file's fingerprint where the system gives
  // it from the file written; otherwise it is read again.
  if (!now.valid && file_fingerprint(file->full_name, &now) != 0) return kRecordFileStatusFailed;
  file->recorded = now;
  return 0;
}

}  // namespace dadoz
