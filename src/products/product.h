// Product records: one installable product of a product file.
//
// A product is a cell (tag "product", value type Product) holding the
// thirteen values of its record. In the file a product is thirteen tokens in
// this order (white space, line breaks and comments between them do not
// matter):
//
//   number name parent "filename" "version" "interface label" "location"
//   size visible selected open "description" "volume"
//
// number and size are unsigned numbers, name and parent names (identifiers
// that are not keywords), the flags true or false or a string whose text,
// after %NAME% expansion, is "true" or "false" in any letter case.
//
// Ownership: a product owns its numbers, its strings, its volume cell and
// the volume's string. Its name and parent are atoms of the file's name space
// and belong to that.
#pragma once

#include <cstdint>

#include "runtime/cell.h"
#include "runtime/number.h"
#include "runtime/string_value.h"

namespace dadoz {

struct Context;
struct Namespace;
struct OutputFile;
struct TokenStream;

// The volume a product comes from: a cell of its own (tag "system product")
// holding one string.
struct SystemProduct {
  String *volume;
};

struct Product {
  String *name;    // atom
  Number *number;  // absent: null
  String *parent;  // atom
  String *filename;
  String *version;
  String *label;  // the interface label
  String *location;
  Number *size;  // absent: null
  String *description;
  SystemProduct *volume;
  bool visible;
  bool selected;
  bool open;
};

// The thirteen columns of the written table, in order.
inline constexpr int kProductColumns = 13;
using ProductWidths = std::uint16_t[kProductColumns];

// Registers the product's release and name with the value runtime, so a
// product is released by value type. Idempotent.
void product_register_type() noexcept;

// A new volume cell holding `volume` (taken over); null when memory runs out
// (then `volume` has been released).
SystemProduct *system_product_new(Context *context, String *volume) noexcept;
void system_product_release(Context *context, SystemProduct *cell) noexcept;

// Makes a product of the thirteen values, in this order. All values are
// taken over: on success the product owns them, on failure (no memory, no
// context) they have been released and the result is null. The location is
// normalised in place first: "/" becomes "\", trailing spaces, tabs and line
// feeds are cut, a to z become upper case.
Product *product_create(Context *context, String *name, Number *number, String *parent,
                        String *filename, String *version, String *label, String *location,
                        Number *size, bool visible, bool selected, bool open, String *description,
                        SystemProduct *volume) noexcept;

// Releases what the product owns, then the product. Null does nothing.
void product_release(Context *context, Product *product) noexcept;

// Why product_read() gave no product.
enum class ProductReadStop : std::uint8_t {
  none,    // a product was read
  end,     // the end of the input, where a record would start
  misfit,  // a record that does not fit (or memory ran out)
};

// Reads the next product from the stream (`names` is the stream's name
// space, in which %NAME% references of the flags and the description are
// looked up). Null at the end of the input or at the first record that does
// not fit; then everything taken for the record has been released and, with
// `stop`, *stop says which of the two it was.
//
// A description whose %NAME% expansion fails (a "%" at its very end, or an
// expansion longer than 1024 characters) is kept as it stands in the file.
Product *product_read(Context *context, TokenStream *stream, Namespace *names,
                      ProductReadStop *stop = nullptr) noexcept;

// The description as a product file holds it, from the text read: the
// %NAME% expansion of `text` (limit 1024, names looked up in `names`), or
// `text` itself when the expansion fails. Null when memory runs out.
String *product_description_from_text(Context *context, Namespace *names,
                                      const char *text) noexcept;

// The widths of the thirteen titles, and of the thirteen values of one
// product as product_write() writes them.
void product_header_widths(ProductWidths widths) noexcept;
void product_column_widths(Context *context, Namespace *names, const Product *product,
                           ProductWidths widths) noexcept;

// Writes the title line / one product's line (without the line end): each
// column padded to its width, one space between columns, nothing after the
// last column's padding. 0, or the writer's code (29) at the first failing
// character (5 without a context).
std::int32_t product_write_header(OutputFile *output, const ProductWidths widths) noexcept;
std::int32_t product_write(Context *context, Namespace *names, OutputFile *output,
                           const Product *product, const ProductWidths widths) noexcept;

// True when every value of the product is written in a form that reads back
// as the same product: name and parent are identifiers that are not keywords
// (at most 2048 characters), number and size are present, every text is
// present, holds no double quote and no carriage return before a line feed,
// and is at most 2048 characters as written.
bool product_writable(Context *context, Namespace *names, const Product *product) noexcept;

}  // namespace dadoz
