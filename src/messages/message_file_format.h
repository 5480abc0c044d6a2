// The layout of a message file (".MSB"), shared by the reader and the
// compiler.
//
// The file is a sequence of 512-byte blocks numbered from 1; block n starts at
// byte (n - 1) * 512. Numbers are little-endian.
//
//   block 1     header: character-set name (zero-terminated) at 0, format
//               marker (32-bit, 1 or 2) at 50, second-level index block count
//               (32-bit) at 62, message block count (32-bit) at 66
//   block 2     first-level index: per second-level index block, the highest
//               message number it covers (16-bit, ascending)
//   blocks 3..  second-level index blocks: 256 16-bit entries each, per
//               message block the highest message number in it; a 0 after
//               the first entry marks an unused entry
//   then        message blocks: block index_count + 3 + 256 * b + d belongs to
//               entry d of index block b. A message block holds N (16-bit),
//               then per entry k its number, attribute word and text offset
//               (three 16-bit words at 2 + 6k), then the end offset of the
//               last text at 6 + 6N; text k is bytes [offset k, offset k+1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz::msb {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kHeaderReadSize = 236;
inline constexpr std::size_t kCharacterSetOffset = 0;
inline constexpr std::size_t kCharacterSetMax = 49;  // characters before the marker
inline constexpr std::size_t kFormatMarkerOffset = 50;
inline constexpr std::size_t kIndexCountOffset = 62;
inline constexpr std::size_t kMessageCountOffset = 66;
inline constexpr std::uint32_t kFormatMarker = 1;  // the compiler writes 1; 1 and 2 are read

inline constexpr std::uint32_t kIndexEntries = 256;               // per second-level index block
inline constexpr std::uint32_t kMaxIndexBlocks = kBlockSize / 2;  // first level is one block
inline constexpr std::uint32_t kMaxBlocks = 65535;                // block numbers are 16-bit

// The entry table of a message block: N, N entries of 6 bytes, then the end
// offset of the last text in the offset field of an entry N (at 6 + 6N).
inline constexpr std::size_t kEntrySize = 6;
inline constexpr std::size_t table_end(std::size_t entries) {
  return 8 + kEntrySize * entries;
}
inline constexpr std::size_t kMaxEntries = (kBlockSize - 8) / kEntrySize;  // 84
inline constexpr std::size_t kMaxTextLength = kBlockSize - table_end(1);   // one text alone

// The first block of message block i (from 0).
inline constexpr std::uint32_t message_block_number(std::uint32_t index_count, std::uint32_t i) {
  return index_count + 3 + i;
}

inline std::uint16_t get16(const unsigned char *p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const unsigned char *p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put16(unsigned char *p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char *p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Header bytes 1 to 39 stand for the characters of this alphabet (index 0 is
// the terminator); other bytes stand for themselves.
inline constexpr char kHeaderAlphabet[41] = "\0ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";

// Decodes the character-set name of a header into `destination` (at least
// kCharacterSetMax + 1 bytes).
inline void decode_character_set(const unsigned char *header, char *destination) {
  std::size_t i = 0;
  for (; i < kCharacterSetMax && header[kCharacterSetOffset + i] != 0; ++i) {
    const unsigned char c = header[kCharacterSetOffset + i];
    destination[i] = c < 40 ? kHeaderAlphabet[c] : static_cast<char>(c);
  }
  destination[i] = '\0';
}

}  // namespace dadoz::msb
