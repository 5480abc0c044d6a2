#include "products/product.h"

#include <cstring>

#include "platform/paths.h"
#include "products/record_tokens.h"
#include "runtime/context.h"
#include "runtime/namespace.h"
#include "runtime/text.h"
#include "runtime/value_ops.h"
#include "syntax/expand.h"
#include "syntax/output_file.h"
#include "syntax/readback.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"
#include "syntax/writer.h"

namespace dadoz {
namespace {

// The limit of the %NAME% expansion of flags and descriptions; the buffer
// holds limit + 2 characters.
constexpr std::uint16_t kExpandLimit = 1024;

constexpr const char *kTitles[kProductColumns] = {
    "####", "Product",  "Parent",    "Filename", "Version",     "Interface Label", "Location",
    "Size", "Visible?", "Selected?", "Open?",    "Description", "Volume"};

void release_product_value(Context *context, Value value) {
  product_release(context, static_cast<Product *>(value));
}

const char *product_name_value(Context *context, Value value) {
  auto *product = static_cast<Product *>(value);
  return product == nullptr ? nullptr : string_text(context, product->name);
}

std::uint16_t saturate(std::size_t width) {
  return width > UINT16_MAX ? UINT16_MAX : static_cast<std::uint16_t>(width);
}

// The flag of a string token's text: true, false, or neither (-1).
int flag_from_text(Context *context, Namespace *names, const char *text) {
  char expanded[kExpandLimit + 2];
  if (expand_references(context, names, text, expanded, kExpandLimit) != 0) return -1;
  if (text_equal_nocase(expanded, "true")) return 1;
  if (text_equal_nocase(expanded, "false")) return 0;
  return -1;
}

bool has_percent(const char *text) {
  return text != nullptr && std::strchr(text, '%') != nullptr;
}

// How the description is written. When reading the text as it stands gives
// it back, it is written as it stands; otherwise (it holds a "%" that reading
// would take as a reference or an escape) every "%" is written doubled, which
// reading turns back into one.
bool description_needs_doubling(Context *context, Namespace *names, const String *description) {
  const char *text = string_text(context, description);
  if (!has_percent(text)) return false;
  char expanded[kExpandLimit + 2];
  if (expand_references(context, names, text, expanded, kExpandLimit) != 0) return false;
  return std::strcmp(expanded, text) != 0;
}

std::size_t count_percent(const char *text) {
  std::size_t n = 0;
  for (; *text != '\0'; ++text) n += *text == '%';
  return n;
}

std::size_t description_written_length(Context *context, Namespace *names,
                                       const String *description) {
  const char *text = string_text(context, description);
  if (text == nullptr) return 0;
  std::size_t length = std::strlen(text);
  if (description_needs_doubling(context, names, description)) length += count_percent(text);
  return length;
}

// Releases the values a product takes over (every null does nothing).
void release_values(Context *context, Number *number, String *filename, String *version,
                    String *label, String *location, Number *size, SystemProduct *volume) {
  number_release(context, number);
  string_release(context, filename);
  string_release(context, version);
  string_release(context, label);
  string_release(context, location);
  number_release(context, size);
  system_product_release(context, volume);
}

// The values taken for one record so far; released unless handed over.
struct Taken {
  Context *context;
  Number *number = nullptr;
  String *name = nullptr;  // atoms: never released here
  String *parent = nullptr;
  String *filename = nullptr;
  String *version = nullptr;
  String *label = nullptr;
  String *location = nullptr;
  Number *size = nullptr;
  String *description_text = nullptr;
  SystemProduct *volume = nullptr;
  // Set once product_create has taken every value but the description's
  // text over.
  bool handed_over = false;

  ~Taken() {
    if (!handed_over) {
      release_values(context, number, filename, version, label, location, size, volume);
    }
    string_release(context, description_text);
  }
};

}  // namespace

void product_register_type() noexcept {
  value_ops_register(ValueType::Product, release_product_value, product_name_value);
}

SystemProduct *system_product_new(Context *context, String *volume) noexcept {
  auto *cell =
      static_cast<SystemProduct *>(cell_alloc(context, sizeof(SystemProduct), "system product"));
  if (cell == nullptr) {
    string_release(context, volume);
    return nullptr;
  }
  cell->volume = volume;
  return cell;
}

void system_product_release(Context *context, SystemProduct *cell) noexcept {
  if (cell == nullptr) return;
  string_release(context, cell->volume);
  cell_release(context, cell);
}

Product *product_create(Context *context, String *name, Number *number, String *parent,
                        String *filename, String *version, String *label, String *location,
                        Number *size, bool visible, bool selected, bool open, String *description,
                        SystemProduct *volume) noexcept {
  Product *product = context == nullptr
                         ? nullptr
                         : static_cast<Product *>(cell_alloc(context, sizeof(Product), "product"));
  if (product == nullptr) {
    release_values(context, number, filename, version, label, location, size, volume);
    string_release(context, description);
    return nullptr;
  }
  give_type(context, ValueType::Product, product, false);
  if (location != nullptr) path_normalise(location->text);
  *product = Product{name, number,      parent, filename, version,  label, location,
                     size, description, volume, visible,  selected, open};
  return product;
}

void product_release(Context *context, Product *product) noexcept {
  if (product == nullptr) return;
  number_release(context, product->number);
  string_release(context, product->filename);
  string_release(context, product->version);
  string_release(context, product->label);
  string_release(context, product->location);
  number_release(context, product->size);
  string_release(context, product->description);
  system_product_release(context, product->volume);
  cell_release(context, product);
}

String *product_description_from_text(Context *context, Namespace *names,
                                      const char *text) noexcept {
  char expanded[kExpandLimit + 2];
  if (expand_references(context, names, text, expanded, kExpandLimit) != 0) {
    return string_new(context, text);
  }
  return string_new(context, expanded);
}

Product *product_read(Context *context, TokenStream *stream, Namespace *names,
                      ProductReadStop *stop) noexcept {
  ProductReadStop ignored;
  if (stop == nullptr) stop = &ignored;
  *stop = ProductReadStop::misfit;
  Taken taken{context};

  RecordTokens tokens{context, stream};
  Value &token = tokens.token;
  auto take_flag = [&](bool *flag) {
    token = token_next(context, stream);
    if (token_is_boolean(context, token)) {
      *flag = unbox(token) != nullptr;
      return true;
    }
    if (token_is_string(context, token)) {
      const int value =
          flag_from_text(context, names, string_text(context, static_cast<String *>(unbox(token))));
      token_release(context, token);
      if (value < 0) return false;
      *flag = value == 1;
      return true;
    }
    token_release(context, token);
    return false;
  };

  bool at_end = false;
  if (!tokens.take_first(&taken.number, &at_end)) {
    if (at_end) *stop = ProductReadStop::end;
    return nullptr;
  }

  bool visible = false, selected = false, open = false;
  if (!tokens.take_name(&taken.name) || !tokens.take_name(&taken.parent) ||
      !tokens.take_string(&taken.filename) || !tokens.take_string(&taken.version) ||
      !tokens.take_string(&taken.label) || !tokens.take_string(&taken.location) ||
      !tokens.take_number(&taken.size) || !take_flag(&visible) || !take_flag(&selected) ||
      !take_flag(&open) || !tokens.take_string(&taken.description_text)) {
    return nullptr;
  }
  // A description without "%" expands to itself: its token's string is
  // kept as it is.
  const bool description_plain = token_kind_of(token) == TokenKind::String;
  String *volume = nullptr;
  if (!tokens.take_string(&volume)) return nullptr;
  taken.volume = system_product_new(context, volume);
  if (taken.volume == nullptr) return nullptr;

  String *description = nullptr;
  if (description_plain) {
    description = taken.description_text;
    taken.description_text = nullptr;
  } else {
    description =
        product_description_from_text(context, names, string_text(context, taken.description_text));
    if (description == nullptr) return nullptr;
  }

  Product *product = product_create(context, taken.name, taken.number, taken.parent, taken.filename,
                                    taken.version, taken.label, taken.location, taken.size, visible,
                                    selected, open, description, taken.volume);
  // product_create took every value over, whatever its result.
  taken.handed_over = true;
  if (product != nullptr) *stop = ProductReadStop::none;
  return product;
}

void product_header_widths(ProductWidths widths) noexcept {
  for (int i = 0; i < kProductColumns; ++i) widths[i] = saturate(std::strlen(kTitles[i]));
}

void product_column_widths(Context *context, Namespace *names, const Product *product,
                           ProductWidths widths) noexcept {
  const SystemProduct *volume = product->volume;
  widths[0] = width_of_number(context, product->number);
  widths[1] = width_of_atom(context, product->name);
  widths[2] = width_of_atom(context, product->parent);
  widths[3] = width_of_string(context, product->filename, true);
  widths[4] = width_of_string(context, product->version, true);
  widths[5] = width_of_string(context, product->label, true);
  widths[6] = width_of_string(context, product->location, true);
  widths[7] = width_of_number(context, product->size);
  widths[8] = width_of_boolean(context, value_from_bool(product->visible));
  widths[9] = width_of_boolean(context, value_from_bool(product->selected));
  widths[10] = width_of_boolean(context, value_from_bool(product->open));
  widths[11] = product->description == nullptr
                   ? 0
                   : saturate(description_written_length(context, names, product->description) + 2);
  widths[12] = width_of_string(context, volume == nullptr ? nullptr : volume->volume, true);
}

std::int32_t product_write_header(OutputFile *output, const ProductWidths widths) noexcept {
  for (int i = 0; i < kProductColumns; ++i) {
    if (i > 0) {
      if (const std::int32_t code = write_space(output)) return code;
    }
    if (const std::int32_t code = write_text_padded(output, kTitles[i], widths[i])) return code;
  }
  return 0;
}

namespace {

std::int32_t write_description(Context *context, Namespace *names, OutputFile *output,
                               const String *description, std::uint16_t width) {
  if (description == nullptr || !description_needs_doubling(context, names, description)) {
    return write_string(context, output, const_cast<String *>(description), width, true);
  }
  const char *text = string_text(context, description);
  std::size_t written = 2;
  if (const std::int32_t code = write_char(output, '"')) return code;
  for (const char *p = text; *p != '\0'; ++p) {
    if (const std::int32_t code = write_char(output, *p)) return code;
    ++written;
    if (*p == '%') {
      if (const std::int32_t code = write_char(output, '%')) return code;
      ++written;
    }
  }
  if (const std::int32_t code = write_char(output, '"')) return code;
  return written < width ? write_blanks(output, static_cast<std::uint16_t>(width - written)) : 0;
}

}  // namespace

std::int32_t product_write(Context *context, Namespace *names, OutputFile *output,
                           const Product *product, const ProductWidths widths) noexcept {
  if (context == nullptr) return 5;
  const SystemProduct *volume = product->volume;
  for (int i = 0; i < kProductColumns; ++i) {
    std::int32_t code = 0;
    if (i > 0) {
      if ((code = write_space(output)) != 0) return code;
    }
    switch (i) {
      case 0:
        code = write_number(context, output, product->number, widths[i]);
        break;
      case 1:
        code = write_atom(context, output, product->name, widths[i]);
        break;
      case 2:
        code = write_atom(context, output, product->parent, widths[i]);
        break;
      case 3:
        code = write_string(context, output, product->filename, widths[i], true);
        break;
      case 4:
        code = write_string(context, output, product->version, widths[i], true);
        break;
      case 5:
        code = write_string(context, output, product->label, widths[i], true);
        break;
      case 6:
        code = write_string(context, output, product->location, widths[i], true);
        break;
      case 7:
        code = write_number(context, output, product->size, widths[i]);
        break;
      case 8:
        code = write_boolean(context, output, value_from_bool(product->visible), widths[i]);
        break;
      case 9:
        code = write_boolean(context, output, value_from_bool(product->selected), widths[i]);
        break;
      case 10:
        code = write_boolean(context, output, value_from_bool(product->open), widths[i]);
        break;
      case 11:
        code = write_description(context, names, output, product->description, widths[i]);
        break;
      case 12:
        code = write_string(context, output, volume == nullptr ? nullptr : volume->volume,
                            widths[i], true);
        break;
    }
    if (code != 0) return code;
  }
  return 0;
}

bool product_writable(Context *context, Namespace *names, const Product *product) noexcept {
  if (product == nullptr) return false;
  if (product->number == nullptr || product->size == nullptr) return false;
  if (!name_reads_back(context, product->name) || !name_reads_back(context, product->parent)) {
    return false;
  }
  for (const String *string :
       {product->filename, product->version, product->label, product->location}) {
    if (!string_reads_back(context, string)) return false;
  }
  if (product->volume == nullptr || !string_reads_back(context, product->volume->volume)) {
    return false;
  }
  const char *description = string_text(context, product->description);
  if (description == nullptr) return false;
  // Reading the doubled form gives the text back only when the text fits
  // the expansion's output; a longer text that needs doubling has no form
  // that reads back.
  if (std::strlen(description) > kExpandLimit + 1 &&
      description_needs_doubling(context, names, product->description)) {
    return false;
  }
  return text_reads_back(description,
                         description_written_length(context, names, product->description));
}

}  // namespace dadoz
