#include "lists/section_file.h"

#include "platform/atomic_file.h"
#include "platform/file_errors.h"

namespace dadoz::lists {

bool section_value_writable(std::string_view value) noexcept {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  if (value.empty()) return true;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  if (blank(value.front()) || blank(value.back())) return false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return false;
  }
  return true;
}

std::string_view section_key(std::string_view name) noexcept {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  return name;
}

std::int32_t section_file_check(const SectionSave &save, bool *write) noexcept {
  *write = false;
  // A file that can no longer be opened for reading (gone, or not to be
  // read) is not written, and that is no failure. Running out of memory or
  // of file handles, or a file another program holds locked, says nothing
  // of the file: the save that did not happen fails, never taken for the
  // save of a file that is gone.
  std::uint64_t size = 0;
  if (const std::int32_t status = file_size(save.file_name, &size)) {
    switch (status) {
      case kFileNoMemory:
        return DADOZ_NOMEM;
      case kFileTooManyOpen:
      case kFileSharingViolation:
      case kFileLockViolation:
        return DADOZ_PRODUCT_SAVE_FAILED;
      default:
        return DADOZ_OK;
    }
  }
  if (!save.force) {
    FileFingerprint now;
    if (const std::int32_t status = file_fingerprint(save.file_name, &now)) {
      return status == kFileNoMemory ? DADOZ_NOMEM : DADOZ_PRODUCT_SAVE_FAILED;
    }
    if (!save.modified) return DADOZ_OK;
    bool same = false;
    if (const std::int32_t status = file_compare(save.file_name, *save.recorded, &same)) {
      return status == kFileNoMemory ? DADOZ_NOMEM : DADOZ_PRODUCT_SAVE_FAILED;
    }
    if (!same) return DADOZ_OK;
  }
  *write = true;
  return DADOZ_OK;
}

std::int32_t section_file_replace(const char *file_name, const Text &contents) noexcept {
  AtomicFile file;
  if (const std::int32_t status = file.open(file_name)) {
    return status == kFileNoMemory ? DADOZ_NOMEM : DADOZ_PRODUCT_SAVE_FAILED;
  }
  if (file.write(contents.data(), contents.size()) != 0) {
    file.abort();
    return DADOZ_PRODUCT_SAVE_FAILED;
  }
  if (file.commit() != 0) return DADOZ_PRODUCT_SAVE_FAILED;
  return DADOZ_OK;
}

}  // namespace dadoz::lists
