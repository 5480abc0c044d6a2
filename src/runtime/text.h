// Operations on zero-terminated texts. Texts are compared, hashed and
// interned without regard to ASCII letter case: "A" to "Z" are taken as "a"
// to "z", nothing else is folded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

// The byte with "A" to "Z" folded to lower case.
inline constexpr unsigned char fold_ascii(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// True when the texts agree in their first `max_count` characters, case
// folded; the comparison stops after a common terminating zero. A maximum of
// 0 gives true. Two null texts are equal; a null text is unequal to a present
// one (whatever the maximum).
bool text_equal_nocase(const char *a, const char *b, std::uint16_t max_count) noexcept;

// The same without a maximum: the whole texts.
bool text_equal_nocase(const char *a, const char *b) noexcept;

// True when `a` sorts strictly after `b`, comparing byte values (unsigned)
// case folded; false for equal texts and when either text is null.
bool text_after_nocase(const char *a, const char *b) noexcept;

// The order of the texts as text_equal_nocase and text_after_nocase see it:
// 0 for equal texts, above 0 when `a` sorts after `b`, below 0 otherwise.
// Neither may be null.
int text_compare_nocase(const char *a, const char *b) noexcept;
// The same for texts of known lengths (no zero byte among them), eight
// characters at a time.
int text_compare_nocase(const char *a, std::size_t a_length, const char *b,
                        std::size_t b_length) noexcept;

// The files' text hash: the sum over positions i of (folded byte << (i mod
// 32)), unsigned 32-bit and wrapping; 0 for null.
std::uint32_t text_hash_sum(const char *text) noexcept;

// text_hash_sum(text) modulo `bucket_count`; 0 for a count of 0.
std::uint16_t text_hash(const char *text, std::uint16_t bucket_count) noexcept;

// A well-mixed case-folding hash (texts equal under text_equal_nocase hash
// alike), for the hashed tables. 0 for null.
std::uint32_t text_fold_hash(const char *text) noexcept;
// The same for the first `length` characters at `text`, none of them zero
// (the text need not be terminated there).
std::uint32_t text_fold_hash(const char *text, std::size_t length) noexcept;

// A copy made with the C library's allocator (through mem_alloc), which the
// caller frees with free() or ekdxfm. Null for null or when memory runs out.
char *text_duplicate(const char *text) noexcept;

// Cuts `text` at every `separator` into new texts (each allocated like
// text_duplicate, the array too). With `drop_empty`, empty items are left out
// and not counted. On success gives true with *items the array (null when
// there are no items, e.g. for the empty text) and *count its length. Gives
// false, with *items null and *count 0, when memory runs out or there would
// be more than 65535 items; nothing is left allocated then.
bool text_split(const char *text, char separator, bool drop_empty, char ***items,
                std::uint16_t *count) noexcept;

// Frees an array from text_split (each item, then the array). Null does nothing.
void text_split_free(char **items, std::uint16_t count) noexcept;

}  // namespace dadoz
