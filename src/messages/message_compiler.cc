/*
 * Converts between a line-based message source and a binary image made of fixed-size blocks.
 * message_source_parse reads the text into a MessageSource, message_file_build packs its messages
 * into blocks and adds a header and two index levels, and message_file_dump checks an image and
 * prints it back as source. Build and dump share the packing test fits, which is how dump knows
 * where a .block line is needed, so both must keep using the same rule. Message numbers strictly
 * ascend throughout, which lets an index slot hold just the last number of what it covers. These
 * three return false on failure, with the reason in *error.
 */
#include "messages/message_compiler.h"

#include <cstring>

#include "messages/language.h"
#include "messages/message_file_format.h"

namespace dadoz {
namespace {

using msb::kBlockSize;

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

// Also drops carriage returns. The result is a view into the caller's text and must not outlive
// it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (is_space(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (is_space(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Ten digits at most keep v below 10^10, so it cannot overflow 64 bits before the comparison with
// limit. Leading zeros count toward the ten. *value is left alone on failure.
bool parse_number(std::string_view s, std::uint32_t limit, std::uint32_t *value) {
  if (s.empty() || s.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > limit) return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

// Returns -1 for any other character, so callers must test the sign before combining digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes other than a backslash pass through unchanged. On failure *out keeps what was decoded up
// to the bad escape.
bool unescape(std::string_view s, std::string *out) {
  out->clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out->push_back(s[i]);
      continue;
    }
    // A backslash as the last character has nothing to escape.
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\':
        out->push_back('\\');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 'x': {
        // i stands on the x, so i + 2 must still be an index inside s.
        if (i + 2 >= s.size()) return false;
        const int high = hex_digit(s[i + 1]);
        const int low = hex_digit(s[i + 2]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's own step then moves past the second. For \x41 the
        // digits 4 and 1 give 4 * 16 + 1 = 65.
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// The reverse of unescape, except that it appends to *out instead of clearing it. Bytes from 0x80
// up are copied as they are. A space is written as \x20 only at the end of the text, where it
// could not be seen in the source.
void escape(std::string_view text, std::string *out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up do not compare as less than 0x20 and the shift below
    // gives a valid index.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      *out += "\\\\";
    } else if (c == '\n') {
      *out += "\\n";
    } else if (c == '\t') {
      *out += "\\t";
    } else if (c == '\r') {
      *out += "\\r";
    } else if (c < 0x20 || c == 0x7F || (c == ' ' && i + 1 == text.size())) {
      *out += "\\x";
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
}

// Splits the messages into blocks: a block takes messages while its table
// and texts fit in 512 bytes and, with a limit, while it holds fewer than
// `per_block`; a ".block" line starts a new one.
struct Packed {
  // The pointers lead into the source's messages, which must stay in place while this is in use.
  std::vector<std::vector<const MessageSourceEntry *>> blocks;
};

// Both arguments already include the message about to be added. table_end gives the offset where
// the texts begin behind the table.
bool fits(std::size_t entries, std::size_t text_bytes) {
  return entries <= msb::kMaxEntries && msb::table_end(entries) + text_bytes <= kBlockSize;
}

}  // namespace

// Whatever *source held is discarded first. On failure it keeps what was read ahead of the failing
// line, and *error starts with that line's number, counted from 1.
bool message_source_parse(std::string_view text, MessageSource *source, std::string *error) {
  *source = MessageSource{};
  std::size_t line_number = 0;
  bool pending_block = false;
  auto fail = [&](const std::string &why) {
    *error = "line " + std::to_string(line_number) + ": " + why;
    return false;
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a newline, end is npos and the rest of the text is taken, so an unterminated last
    // line is read too.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view content = line;
    while (!content.empty() && is_space(content.front())) content.remove_prefix(1);
    // A # marks a comment only as the first nonblank character; further along it is ordinary text.
    if (content.empty() || content.front() == '#') continue;
    if (content.front() == '.') {
      const std::size_t blank = content.find_first_of(" \t");
      const std::string_view key = content.substr(0, blank);
      const std::string_view value =
          blank == std::string_view::npos ? std::string_view{} : trim(content.substr(blank));
      if (key == ".block") {
        if (!value.empty()) return fail(".block takes no value");
        // Kept until the next message takes it. Several .block lines in a row thus make one break,
        // and one after the last message has no effect.
        pending_block = true;
        continue;
      }
      // Comes before the key is examined, so after the first message even an unknown directive
      // gets this error.
      if (!source->messages.empty()) return fail(std::string(key) + " after the first message");
      if (value.empty()) return fail(std::string(key) + " needs a value");
      if (key == ".charset") {
        if (value.size() > msb::kCharacterSetMax) return fail("character-set name too long");
        source->character_set = std::string(value);
      } else if (key == ".format") {
        std::uint32_t format = 0;
        if (!parse_number(value, 2, &format) || format == 0) return fail(".format must be 1 or 2");
        source->format = format;
      } else if (key == ".facility") {
        source->facility = std::string(value);
      } else if (key == ".language") {
        if (language_find(value.data(), value.size()) == 0) {
          return fail("unknown language " + std::string(value));
        }
        source->language = std::string(value);
      } else {
        return fail("unknown directive " + std::string(key));
      }
      continue;
    }
    // NUMBER[/ATTRIBUTE] TEXT
    std::size_t i = 0;
    while (i < content.size() && content[i] >= '0' && content[i] <= '9') ++i;
    std::uint32_t number = 0;
    // A line without leading digits gives an empty slice, which parse_number refuses. Zero needs
    // its own test, because limit bounds only the upper end.
    if (!parse_number(content.substr(0, i), 0xFFFF, &number) || number == 0) {
      return fail("a message line starts with its number (1 to 65535)");
    }
    std::uint32_t attribute = 0;
    if (i < content.size() && content[i] == '/') {
      const std::size_t start = ++i;
      while (i < content.size() && content[i] >= '0' && content[i] <= '9') ++i;
      if (!parse_number(content.substr(start, i - start), 0xFFFF, &attribute)) {
        return fail("the attribute after '/' is a number (0 to 65535)");
      }
    }
    // The line may end right after the number or attribute; the text is then empty.
    if (i < content.size() && !is_space(content[i])) return fail("a blank follows the number");
    MessageSourceEntry entry;
    entry.number = static_cast<std::uint16_t>(number);
    entry.attribute = static_cast<std::uint16_t>(attribute);
    entry.new_block = pending_block;
    pending_block = false;
    // Exactly one blank is taken as the separator. Further blanks belong to the text, so "7  A"
    // gives the text " A", and trailing blanks are kept as well.
    if (!unescape(i < content.size() ? content.substr(i + 1) : std::string_view{}, &entry.text)) {
      return fail("bad escape in text (use \\\\ \\n \\t \\r \\xHH)");
    }
    // Measured after decoding, so \x41 counts as one byte.
    if (entry.text.size() > msb::kMaxTextLength) {
      return fail("text longer than " + std::to_string(msb::kMaxTextLength) + " bytes");
    }
    // Equal numbers are refused too.
    if (!source->messages.empty() && source->messages.back().number >= entry.number) {
      return fail("message numbers must ascend");
    }
    source->messages.push_back(std::move(entry));
  }
  return true;
}

// Works in two passes. The first only assigns messages to blocks, because the block counts decide
// where each part of the image begins; the second fills the image. All failures come before the
// image is allocated, so *image is empty after one.
bool message_file_build(const MessageSource &source, std::size_t per_block,
                        std::vector<unsigned char> *image, std::string *error) {
  image->clear();
  if (source.messages.empty()) {
    *error = "no messages";
    return false;
  }
  if (source.character_set.size() > msb::kCharacterSetMax) {
    *error = "character-set name too long";
    return false;
  }
  Packed packed;
  std::size_t text_bytes = 0;
  for (std::size_t k = 0; k < source.messages.size(); ++k) {
    const MessageSourceEntry &m = source.messages[k];
    // Repeats the parser's rule, so that a source filled in some other way is held to it as well.
    if (k > 0 && m.number <= source.messages[k - 1].number) {
      *error = "message numbers must ascend";
      return false;
    }
    // A message that opens a new block is not tested with fits again, so this limit has to be low
    // enough for any single text to fit into an empty block.
    if (m.text.size() > msb::kMaxTextLength) {
      *error = "text of message " + std::to_string(m.number) + " too long";
      return false;
    }
    // The empty test must stay first, since back() needs at least one block. With per_block 2,
    // five short messages without forced breaks give blocks of 2, 2 and 1.
    const bool start = packed.blocks.empty() || m.new_block ||
                       (per_block != 0 && packed.blocks.back().size() >= per_block) ||
                       !fits(packed.blocks.back().size() + 1, text_bytes + m.text.size());
    if (start) {
      packed.blocks.emplace_back();
      text_bytes = 0;
    }
    packed.blocks.back().push_back(&m);
    text_bytes += m.text.size();
  }
  const std::size_t message_count = packed.blocks.size();
  // Rounds up: one message block beyond a multiple of kIndexEntries takes another index block.
  const std::size_t index_count = (message_count + msb::kIndexEntries - 1) / msb::kIndexEntries;
  if (index_count > msb::kMaxIndexBlocks || index_count + 2 + message_count > msb::kMaxBlocks) {
    *error = "too many message blocks (" + std::to_string(message_count) + ")";
    return false;
  }
  // The order is header, first-level index, index_count index blocks, then the message blocks; the
  // 2 stands for the first two. The zero fill matters, because unused index slots, block tails and
  // the rest of the character-set field are not written later.
  image->assign((index_count + 2 + message_count) * kBlockSize, 0);
  unsigned char *header = image->data();
  std::memcpy(header + msb::kCharacterSetOffset, source.character_set.data(),
              source.character_set.size());
  msb::put32(header + msb::kFormatMarkerOffset, source.format);
  msb::put32(header + msb::kIndexCountOffset, static_cast<std::uint32_t>(index_count));
  msb::put32(header + msb::kMessageCountOffset, static_cast<std::uint32_t>(message_count));

  unsigned char *first_level = image->data() + kBlockSize;
  for (std::size_t d = 0; d < message_count; ++d) {
    const std::uint16_t last = packed.blocks[d].back()->number;
    const std::size_t b = d / msb::kIndexEntries;
    unsigned char *index = image->data() + (2 + b) * kBlockSize;
    // The quotient b picks the index block and the remainder picks the 16-bit slot in it.
    msb::put16(index + 2 * (d % msb::kIndexEntries), last);
    // Written again for each message block under b. Since numbers ascend, the value that remains
    // is the highest.
    msb::put16(first_level + 2 * b, last);  // the last block of b covers it all

    unsigned char *block = image->data() + (2 + index_count + d) * kBlockSize;
    const auto &entries = packed.blocks[d];
    msb::put16(block, static_cast<std::uint32_t>(entries.size()));
    // Offsets count from the start of the block. The texts follow one another without gaps or
    // terminators, so a length is known only from the next offset.
    std::size_t offset = msb::table_end(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      unsigned char *entry = block + 2 + msb::kEntrySize * k;
      msb::put16(entry, entries[k]->number);
      msb::put16(entry + 2, entries[k]->attribute);
      msb::put16(entry + 4, static_cast<std::uint32_t>(offset));
      std::memcpy(block + offset, entries[k]->text.data(), entries[k]->text.size());
      offset += entries[k]->text.size();
    }
    // One extra entry behind the last message holds the end offset, so the last text is measured
    // like the others. Its number and attribute stay 0 from the fill.
    msb::put16(block + 2 + msb::kEntrySize * entries.size() + 4,
               static_cast<std::uint32_t>(offset));
  }
  return true;
}

// At most 5 characters of facility and 3 of abbreviation precede the extension: INSTALL with
// GERMAN gives INSTAD.MSB. An empty or unknown language falls back to row 1, which gives US.
std::string message_file_output_name(const MessageSource &source) {
  std::string name = source.facility.substr(0, 5);
  const std::uint16_t language = language_find(source.language.data(), source.language.size());
  const char *abbreviation = language_file_abbreviation(language != 0 ? language : 1);
  name += std::string(abbreviation).substr(0, 3);
  name += ".MSB";
  return name;
}

// On a late failure *source already holds the text printed so far, so the result must be looked at
// before the text is used.
bool message_file_dump(const unsigned char *image, std::size_t size, std::string_view file_name,
                       std::string *source, std::string *error) {
  source->clear();
  auto fail = [&](const std::string &why) {
    *error = why;
    return false;
  };
  // The header fields read next lie in the first block, and the first-level index fills the
  // second.
  if (size < 2 * kBlockSize) return fail("not a message file: too short");
  const std::uint32_t marker = msb::get32(image + msb::kFormatMarkerOffset);
  const std::uint32_t index_count = msb::get32(image + msb::kIndexCountOffset);
  const std::uint32_t message_count = msb::get32(image + msb::kMessageCountOffset);
  if (marker != 1 && marker != 2) return fail("not a message file: format marker not 1 or 2");
  // The message count must need exactly index_count index blocks: more than one fewer could hold,
  // and no more than they all hold. Testing index_count for 0 first matters, as index_count - 1
  // would wrap around.
  if (index_count == 0 || index_count > msb::kMaxIndexBlocks || message_count == 0 ||
      message_count > msb::kIndexEntries * index_count ||
      message_count <= msb::kIndexEntries * (index_count - 1)) {
    return fail("not a message file: block counts do not fit together");
  }
  // An image longer than its counts require is accepted and the surplus is not read.
  if (static_cast<std::uint64_t>(index_count + 2 + message_count) * kBlockSize > size) {
    return fail("message file truncated");
  }
  char character_set[msb::kCharacterSetMax + 1];
  msb::decode_character_set(image, character_set);

  *source += "# Message file source, printed from ";
  *source += file_name.empty() ? std::string("a message file") : std::string(file_name);
  *source += "\n.charset ";
  *source += character_set;
  *source += "\n.format " + std::to_string(marker) + "\n";
  // facility + abbreviation + ".MSB": try the longest abbreviation first.
  std::string_view base = file_name;
  const std::size_t slash = base.find_last_of("/\\:");
  if (slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (base.size() > 4 &&
      (base.substr(base.size() - 4) == ".MSB" || base.substr(base.size() - 4) == ".msb")) {
    base.remove_suffix(4);
    // Longest first, because a short abbreviation can be the tail of a longer one: PUS must give
    // facility P with US, not PU with S. For INSTAD, TAD and AD are no abbreviations, so D gives
    // facility INSTA and GERMAN. Without a match both directives are left out.
    for (std::size_t n = 3; n >= 1; --n) {
      // The facility must keep 1 to 5 characters, in line with the cut in
      // message_file_output_name.
      if (base.size() <= n || base.size() - n > 5) continue;
      const std::string_view part = base.substr(base.size() - n);
      std::uint16_t found = 0;
      for (std::uint16_t i = 1; i <= kLanguageCount && found == 0; ++i) {
        // The first row wins where rows share an abbreviation, so a file compiled as ENGLISH is
        // printed as AMERICAN.
        if (part == language_file_abbreviation(i)) found = i;
      }
      if (found != 0) {
        *source += ".facility " + std::string(base.substr(0, base.size() - n)) + "\n";
        *source += ".language " + std::string(language_name(found)) + "\n";
        break;
      }
    }
  }
  *source += "\n";

  // Carried across blocks, so the order is checked over the whole file. Starting at 0 also makes a
  // message numbered 0 fail.
  std::uint32_t previous_number = 0;
  std::size_t previous_entries = 0;
  std::size_t previous_bytes = 0;
  for (std::uint32_t d = 0; d < message_count; ++d) {
    const unsigned char *block = image + static_cast<std::size_t>(2 + index_count + d) * kBlockSize;
    const std::uint16_t n = msb::get16(block);
    // Checked before the table is read, because the loop goes as far as the extra entry n.
    if (n == 0 || n > msb::kMaxEntries) {
      return fail("message block " + std::to_string(d) + ": bad entry count");
    }
    std::size_t bytes = 0;
    for (std::uint16_t k = 0; k < n; ++k) {
      const unsigned char *entry = block + 2 + msb::kEntrySize * k;
      const std::uint16_t number = msb::get16(entry);
      const std::uint16_t attribute = msb::get16(entry + 2);
      const std::size_t begin = msb::get16(entry + 4);
      // The start of the next entry's text; for the last message this comes from the extra entry.
      const std::size_t end = msb::get16(entry + 4 + msb::kEntrySize);
      if (number <= previous_number) {
        return fail("message block " + std::to_string(d) + ": numbers do not ascend");
      }
      // The text must begin behind the table and end within the block, which also keeps the length
      // below from going negative.
      if (begin < msb::table_end(n) || end < begin || end > kBlockSize) {
        return fail("message " + std::to_string(number) + ": text offsets out of range");
      }
      const std::string_view text(reinterpret_cast<const char *>(block + begin), end - begin);
      // A block break the compiler would not make by itself is written out.
      if (k == 0 && d > 0 && fits(previous_entries + 1, previous_bytes + text.size())) {
        *source += ".block\n";
      }
      *source += std::to_string(number);
      // The parser takes a missing attribute as 0, so leaving it out loses nothing.
      if (attribute != 0) *source += "/" + std::to_string(attribute);
      if (!text.empty()) {
        *source += " ";
        escape(text, source);
      }
      *source += "\n";
      previous_number = number;
      bytes += text.size();
    }
    // Updated only once the block is finished: fits above asks whether this block had room for the
    // first message of the next one. If it had, the break was forced and needs a .block line.
    previous_entries = n;
    previous_bytes = bytes;
  }
  return true;
}

}  // namespace dadoz
