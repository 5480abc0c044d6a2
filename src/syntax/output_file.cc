#include "syntax/output_file.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/atomic_file.h"
#include "platform/file_errors.h"
#include "platform/paths.h"
#include "runtime/alloc.h"
#include "syntax/output_file_state.h"
#include "syntax/path_join.h"

namespace dadoz {

namespace {

void release(OutputFile *output) {
  for (char *part : output->parts) mem_free(part);
  mem_free(output->full_name);
  if (output->file != nullptr) {
    output->file->~AtomicFile();  // removes an uncommitted temporary
    mem_free(output->file);
  }
  mem_free(output);
}

}  // namespace

std::int32_t output_open(const PathParts &parts, OutputFile **out) {
  *out = nullptr;
  auto *output = static_cast<OutputFile *>(mem_calloc(sizeof(OutputFile)));
  if (output == nullptr) return kFileNoMemory;
  if (!path_parts_copy(parts, output->parts, &output->full_name)) {
    release(output);
    return kFileNoMemory;
  }
  if (output->full_name[0] != '\0') {
    void *place = mem_alloc(sizeof(AtomicFile));
    if (place == nullptr) {
      release(output);
      return kFileNoMemory;
    }
    output->file = new (place) AtomicFile();
    std::int32_t rc = output->file->open(output->full_name);
    if (rc != 0) {
      release(output);
      return rc;
    }
  }
  *out = output;
  return 0;
}

std::int32_t output_close(OutputFile *output, bool commit, FileFingerprint *fingerprint) {
  if (output == nullptr) return kFileIoError;
  std::int32_t rc = 0;
  if (output->file == nullptr) {
    // The standard output stays open.
    if (output->status == 0 && std::fflush(stdout) != 0) rc = kFileIoError;
    if (output->status != 0) rc = output->status;
  } else if (commit) {
    if (output->status != 0) {
      output->file->abort();
      rc = output->status;
    } else {
      rc = output->file->commit(fingerprint) == 0 ? 0 : kFileIoError;
    }
  } else {
    output->file->abort();
  }
  release(output);
  return rc;
}

std::int32_t output_status(const OutputFile *output) {
  return output == nullptr ? kFileIoError : output->status;
}

const char *output_full_name(const OutputFile *output) {
  return output == nullptr ? "" : output->full_name;
}

}  // namespace dadoz
