// The input file's record and the inline character read the lexer uses
// (not for other modules: they use input_file.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

class BlockReader;

// A file read whole, or a large file or the standard input read in blocks.
enum class InputSource : unsigned char { memory, file_blocks };

struct InputFile {
  char *parts[4];  // copies of the path parts
  char *full_name;
  InputSource source;

  // The characters of the current block (the whole file when buffered).
  // Reading steps `cursor` towards `end`. `buffer` is owned: the whole file;
  // the blocks of the others belong to `reader`.
  char *buffer;
  const char *block;
  const char *cursor;
  const char *end;

  BlockReader *reader;  // file_blocks only
  bool at_end;          // the last block has been used up
  bool failed;          // a read error was met; it is reported as such

  // A character given back before the start of the current block (a stream
  // holds one such character, as the C library's push-back does).
  bool has_pushed;
  unsigned char pushed;
};

// input_read_char() for a present input, past the fast case.
std::int32_t input_read_char_slow(InputFile *input, unsigned char *c);

// input_read_char() for a present input: one pointer step in the common case.
inline std::int32_t input_read_char_inline(InputFile *input, unsigned char *c) {
  if (!input->has_pushed && input->cursor != input->end) {
    *c = static_cast<unsigned char>(*input->cursor++);
    return 0;
  }
  return input_read_char_slow(input, c);
}

}  // namespace dadoz
