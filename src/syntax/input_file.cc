#include "syntax/input_file.h"

#include <new>

#include <cstring>

#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "runtime/alloc.h"
#include "syntax/input_file_state.h"
#include "syntax/path_join.h"

namespace dadoz {

namespace {

void release(InputFile *input) {
  for (char *part : input->parts) mem_free(part);
  mem_free(input->full_name);
  if (input->reader != nullptr) {
    input->reader->~BlockReader();
    mem_free(input->reader);
  }
  mem_free(input->buffer);
  mem_free(input);
}

// Makes the next block current. 0, 1 at the end, 29 on a read error.
std::int32_t next_block(InputFile *input) {
  if (input->at_end) return 1;
  if (input->failed) return kFileIoError;
  if (input->source == InputSource::file_blocks) {
    const char *data = nullptr;
    std::size_t size = 0;
    std::int32_t rc = input->reader->next(&data, &size);
    if (rc == 0) {
      input->block = input->cursor = data;
      input->end = data + size;
      return 0;
    }
    // The reader has closed the file at its end; release it at once too.
    input->reader->close();
    if (rc == 1) {
      input->at_end = true;
      return 1;
    }
    input->failed = true;
    return kFileIoError;
  }
  input->at_end = true;
  return 1;
}

}  // namespace

std::int32_t input_open(const PathParts &parts, InputFile **out) {
  *out = nullptr;
  auto *input = static_cast<InputFile *>(mem_calloc(sizeof(InputFile)));
  if (input == nullptr) return kFileNoMemory;
  if (!path_parts_copy(parts, input->parts, &input->full_name)) {
    release(input);
    return kFileNoMemory;
  }

  if (input->full_name[0] == '\0') {
    // The standard input is read in blocks as a large file is (a carriage
    // return at a block's end still pairs with the line feed after it), and
    // is never closed.
    void *place = mem_alloc(sizeof(BlockReader));
    if (place == nullptr) {
      release(input);
      return kFileNoMemory;
    }
    input->reader = new (place) BlockReader();
    input->source = InputSource::file_blocks;
    if (const std::int32_t rc = input->reader->open_standard_input(); rc != 0) {
      release(input);
      return rc;
    }
    *out = input;
    return 0;
  }

  std::uint64_t size = 0;
  std::int32_t rc = file_size(input->full_name, &size);
  if (rc != 0) {
    release(input);
    return rc;
  }

  if (size < kInputBufferLimit) {
    // Small files are read whole and closed at once.
    FileData data;
    rc = file_read_all(input->full_name, &data);
    if (rc != 0) {
      release(input);
      return rc;
    }
    // The end-of-file mark of old DOS text as the file's last byte is the
    // end, as for files read in blocks.
    if (data.size > 0 && data.data[data.size - 1] == kEndOfFileMark) --data.size;
    input->source = InputSource::memory;
    input->buffer = data.data;
    input->block = input->cursor = data.data;
    input->end = data.data == nullptr ? nullptr : data.data + data.size;
    *out = input;
    return 0;
  }

  void *place = mem_alloc(sizeof(BlockReader));
  if (place == nullptr) {
    release(input);
    return kFileNoMemory;
  }
  input->reader = new (place) BlockReader();
  input->source = InputSource::file_blocks;
  rc = input->reader->open(input->full_name);
  if (rc != 0) {
    release(input);
    return rc;
  }
  *out = input;
  return 0;
}

std::int32_t input_read_char(InputFile *input, unsigned char *c) {
  if (input == nullptr) return kFileIoError;
  return input_read_char_inline(input, c);
}

std::int32_t input_read_char_slow(InputFile *input, unsigned char *c) {
  if (input->has_pushed) {
    input->has_pushed = false;
    *c = input->pushed;
    return 0;
  }
  while (input->cursor == input->end) {
    std::int32_t rc = next_block(input);
    if (rc != 0) return rc;
  }
  *c = static_cast<unsigned char>(*input->cursor++);
  return 0;
}

std::int32_t input_unread_char(InputFile *input, unsigned char c) {
  if (input == nullptr) return kFileIoError;
  if (input->cursor != nullptr && input->cursor > input->block && !input->has_pushed &&
      static_cast<unsigned char>(input->cursor[-1]) == c) {
    --input->cursor;
    return 0;
  }
  if (input->source == InputSource::memory) {
    // Buffered: the character is stored back in place; there is no room
    // before the start of the buffer.
    if (input->cursor == nullptr || input->cursor == input->block) return kFileIoError;
    --input->cursor;
    input->buffer[input->cursor - input->buffer] = static_cast<char>(c);
    return 0;
  }
  if (input->has_pushed) return kFileIoError;
  input->has_pushed = true;
  input->pushed = c;
  return 0;
}

std::int32_t input_close(InputFile *input) {
  if (input != nullptr) release(input);
  return 0;
}

bool input_read_failed(const InputFile *input) {
  return input != nullptr && input->failed;
}

const char *input_full_name(const InputFile *input) {
  return input == nullptr ? "" : input->full_name;
}

bool input_is_buffered(const InputFile *input) {
  return input != nullptr && input->source == InputSource::memory;
}

bool input_file_is_open(const InputFile *input) {
  return input != nullptr && input->reader != nullptr && input->reader->is_open();
}

}  // namespace dadoz
