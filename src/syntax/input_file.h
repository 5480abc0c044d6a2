// The character source beneath a token stream: one file read in text mode.
//
// A file under kInputBufferLimit bytes is read whole into memory at open and
// closed at once; a larger one is read in large blocks through the platform
// layer and closed as soon as its end is read. Both give the same
// characters (a carriage return before a line feed is dropped). All four
// path parts empty means the standard input, read as a stream.
#pragma once

#include <cstdint>

namespace dadoz {

struct PathParts;
struct InputFile;

// Files of this size or more are streamed; smaller ones are read into memory.
inline constexpr std::uint64_t kInputBufferLimit = 65534;

// Opens the file named by the joined parts. 0 with *out set; 5 when memory
// runs out; the file-size query's code when the file is missing (29) or its
// size cannot be had; 29 when it cannot be opened or read. On failure *out is
// null and nothing is held.
std::int32_t input_open(const PathParts &parts, InputFile **out);

// 0 with the next character in *c; 1 at the end of the input; 29 on a read
// error or when `input` is null. Once the end is reached the file is closed.
std::int32_t input_read_char(InputFile *input, unsigned char *c);

// Gives back the character last read, to be read again: 0, or 29 when it
// cannot be taken back (nothing read yet, or one character already given
// back on a stream).
std::int32_t input_unread_char(InputFile *input, unsigned char c);

// True once a read of the file failed. The reader gives 29 from then on,
// which the lexer takes as the end of the input, so only this tells a file
// read to its end from one cut short.
bool input_read_failed(const InputFile *input);

// 0; closes the file if it is still open (never the standard input) and
// releases everything. Null does nothing.
std::int32_t input_close(InputFile *input);

// The joined full name (empty for the standard input).
const char *input_full_name(const InputFile *input);

// True when the characters come from memory (the file was read whole).
bool input_is_buffered(const InputFile *input);

// True while the file is held open by the library.
bool input_file_is_open(const InputFile *input);

}  // namespace dadoz
