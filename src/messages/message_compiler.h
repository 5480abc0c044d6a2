// Message sources and their compiled form: parses the text source of a
// message file, builds the binary ".MSB" image from it, and prints an image
// back as source. Used by the message compiler (tools/msgc) and by tests; the
// library itself only reads message files.
//
// Source format (one item per line):
//   # comment                       blank lines and comments are ignored
//   .charset WE8ISO8859P1           character set of the texts (header)
//   .format 1                       format marker written (1 or 2)
//   .facility ekn                   names the output file ...
//   .language AMERICAN              ... with the language's abbreviation
//   2644 The named product ...      a message: number, one blank, the text
//   2644/7 Text                     the same with an attribute word
//   .block                          the next message starts a new block
// Texts take the escapes \\ \n \t \r and \xHH; everything else is literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dadoz {

struct MessageSourceEntry {
  std::uint16_t number = 0;
  std::uint16_t attribute = 0;
  std::string text;
  bool new_block = false;  // a ".block" line came before it
};

struct MessageSource {
  std::string character_set = "WE8ISO8859P1";
  std::uint32_t format = 1;
  std::string facility = "ekn";
  std::string language = "AMERICAN";
  std::vector<MessageSourceEntry> messages;  // ascending by number
};

// Parses a source text. False with a message naming the line on error.
bool message_source_parse(std::string_view text, MessageSource *source, std::string *error);

// Builds the image of a message file. `per_block` (0: as many as fit) limits
// the messages per block. False with a message on error (no messages, a text
// too long for a block, too many blocks).
bool message_file_build(const MessageSource &source, std::size_t per_block,
                        std::vector<unsigned char> *image, std::string *error);

// The output file name of a source: facility (at most 5 characters),
// language abbreviation (at most 3) and ".MSB", e.g. "eknUS.MSB".
std::string message_file_output_name(const MessageSource &source);

// Prints an image as source. `file_name` (may be empty) is the image's file
// name; when it looks like facility + abbreviation + ".MSB" the ".facility"
// and ".language" lines are written. ".block" lines are written only where
// the compiler would not start a new block by itself, so compiling the dump
// gives the same bytes. False with a message when the image is not a usable
// message file.
bool message_file_dump(const unsigned char *image, std::size_t size, std::string_view file_name,
                       std::string *source, std::string *error);

}  // namespace dadoz
