// The product-file functions: load, list, insert, delete, get, set, save
// and release the products of one product file through a handle.
#include <cstring>
#include <new>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "products/product.h"
#include "products/record_file.h"
#include "runtime/alloc.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "syntax/writer.h"

// The product-file handle ("prd handle").
struct ekdx_product {
  dadoz::RecordFile file;
};

namespace dadoz {
namespace {

constexpr std::int32_t kNoCode = -1;

void clear_err(char **err) {
  if (err != nullptr) *err = nullptr;
}

std::int32_t fail(std::int32_t message, std::int32_t code, char **err) {
  set_error_text(message, err);
  return code;
}

// Runs an exported function's body; an allocation failure escaping it is
// reported as no memory.
template <class Body>
std::int32_t product_call(char **err, Body &&body) noexcept {
  clear_err(err);
  const std::int32_t code = guarded(kNoCode, kNoCode, body);
  if (code == kNoCode) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  return code;
}

void release_item(Context *context, void *item) {
  product_release(context, static_cast<Product *>(item));
}

Product *product_of(RecordNode *node) {
  return node == nullptr ? nullptr : static_cast<Product *>(node->item);
}

// --- Save -------------------------------------------------------------------

bool products_writable(Context *context, RecordFile *file) {
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    if (!product_writable(context, file->names, product_of(node))) return false;
  }
  return true;
}

std::int32_t products_write(Context *context, RecordFile *file, OutputFile *output) {
  ProductWidths widths;
  product_header_widths(widths);
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    ProductWidths own;
    product_column_widths(context, file->names, product_of(node), own);
    for (int i = 0; i < kProductColumns; ++i) {
      if (own[i] > widths[i]) widths[i] = own[i];
    }
  }
  if (std::int32_t code = product_write_header(output, widths)) return code;
  if (std::int32_t code = write_newline(output)) return code;
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    if (std::int32_t code = product_write(context, file->names, output, product_of(node), widths))
      return code;
    if (std::int32_t code = write_newline(output)) return code;
  }
  return 0;
}

constexpr RecordFileFormat kProductFormat{products_writable, products_write,
                                          DADOZ_PRODUCT_SAVE_FAILED};

// --- Load -------------------------------------------------------------------

void read_products(Context *context, RecordFile *file) {
  for (;;) {
    ProductReadStop stop = ProductReadStop::none;
    Product *product = product_read(context, file->reader, file->names, &stop);
    if (product == nullptr) {
      file->partial = stop != ProductReadStop::end;
      return;
    }
    // A full list (the count is 16-bit) or no memory for the node ends the
    // load as a record that does not fit would.
    if (file->items.append(string_text(context, product->name), product) == nullptr) {
      product_release(context, product);
      file->partial = true;
      return;
    }
  }
}

ekdx_product *load(const char *path, char **err) {
  Context *context = library_context();
  product_register_type();
  auto *handle = static_cast<ekdx_product *>(mem_alloc(sizeof(ekdx_product)));
  if (context == nullptr || handle == nullptr) {
    mem_free(handle);
    set_error_text(DADOZ_MSG_PRODUCT_HANDLE, err);
    return nullptr;
  }
  new (handle) ekdx_product();
  switch (record_file_open(context, &handle->file, path)) {
    case RecordFileOpen::ok:
      break;
    case RecordFileOpen::cannot_open:
      handle->~ekdx_product();
      mem_free(handle);
      set_error_text(DADOZ_MSG_PRODUCT_FILE_OPEN, err);
      return nullptr;
    case RecordFileOpen::no_memory:
      handle->~ekdx_product();
      mem_free(handle);
      set_error_text(DADOZ_MSG_NOMEM, err);
      return nullptr;
    case RecordFileOpen::no_status:
      handle->~ekdx_product();
      mem_free(handle);
      set_error_text(DADOZ_MSG_FILE_STATUS, err);
      return nullptr;
  }
  read_products(context, &handle->file);
  return handle;
}

void release(ekdx_product *handle) {
  if (handle == nullptr) return;
  record_file_close(library_context(), &handle->file, release_item);
  handle->~ekdx_product();
  mem_free(handle);
}

// --- Names, insert, delete ----------------------------------------------------

bool ends_in_instver(const char *name) {
  static constexpr char kSuffix[] = "instver";
  const std::size_t length = std::strlen(name);
  const std::size_t suffix = sizeof(kSuffix) - 1;
  return length >= suffix && text_equal_nocase(name + length - suffix, kSuffix);
}

std::int32_t list_names(ekdx_product *handle, char ***names, std::uint16_t *count, char **err) {
  if (handle == nullptr) return fail(DADOZ_MSG_PRODUCT_HANDLE, DADOZ_PRODUCT_NULL_HANDLE, err);
  std::uint16_t found = 0;
  for (RecordNode *node = handle->file.items.first(); node != nullptr; node = node->next) {
    if (!ends_in_instver(node->name)) ++found;
  }
  if (names != nullptr) *names = nullptr;
  if (count != nullptr) *count = 0;
  if (found == 0) return DADOZ_OK;
  auto **array = static_cast<char **>(mem_calloc(found * sizeof(char *)));
  if (array == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  std::uint16_t filled = 0;
  for (RecordNode *node = handle->file.items.first(); node != nullptr; node = node->next) {
    if (ends_in_instver(node->name)) continue;
    array[filled] = text_duplicate(node->name);
    if (array[filled] == nullptr) {
      text_split_free(array, filled);
      return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    }
    ++filled;
  }
  if (names != nullptr)
    *names = array;
  else
    text_split_free(array, filled);
  if (count != nullptr) *count = found;
  return DADOZ_OK;
}

// A number field from the caller's text: true with *out the number or null
// (absent, the text is not a number); false when memory runs out.
bool number_field(Context *context, const char *text, Number **out) {
  std::uint32_t value = 0;
  *out = nullptr;
  if (text == nullptr || !number_parse(text, &value)) return true;
  *out = number_new(context, value);
  return *out != nullptr;
}

// The atom of `text` in the file's name space; null when memory runs out.
String *atom_of(Context *context, RecordFile *file, const char *text) {
  String *string = string_new(context, text);
  if (string == nullptr) return nullptr;
  return namespace_intern(context, file->names, string);
}

std::int32_t insert(ekdx_product *handle, const char *name, const char *number_text,
                    const char *filename, const char *version, const char *label,
                    const char *location, const char *size_text, char **err) {
  if (handle == nullptr) return fail(DADOZ_MSG_PRODUCT_HANDLE, DADOZ_PRODUCT_NULL_HANDLE, err);
  RecordFile &file = handle->file;
  if (file.items.find_first(name) != nullptr) {
    return fail(DADOZ_MSG_ITEM_EXISTS, DADOZ_PRODUCT_EXISTS, err);
  }
  // The count is 16-bit: a file holds at most 65535 products.
  if (file.items.full()) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);

  Context *context = library_context();
  String *name_atom = atom_of(context, &file, name == nullptr ? "" : name);
  String *root = atom_of(context, &file, "root");
  Number *number = nullptr;
  Number *size = nullptr;
  bool numbers_made = number_field(context, number_text, &number);
  numbers_made = number_field(context, size_text, &size) && numbers_made;
  String *volume_text = string_new(context, "");
  SystemProduct *volume =
      volume_text == nullptr ? nullptr : system_product_new(context, volume_text);
  String *strings[5] = {string_new(context, filename), string_new(context, version),
                        string_new(context, label), string_new(context, location),
                        string_new(context, "")};
  bool made = name_atom != nullptr && root != nullptr && numbers_made && volume != nullptr;
  for (String *s : strings) made = made && s != nullptr;
  if (!made) {
    number_release(context, number);
    number_release(context, size);
    system_product_release(context, volume);
    for (String *s : strings) string_release(context, s);
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  Product *product =
      product_create(context, name_atom, number, root, strings[0], strings[1], strings[2],
                     strings[3], size, false, false, false, strings[4], volume);
  if (product == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (file.items.append(string_text(context, name_atom), product) == nullptr) {
    product_release(context, product);
    return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  file.modified = 1;
  return DADOZ_OK;
}

std::int32_t remove(ekdx_product *handle, const char *name, char **err) {
  if (handle == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_PRODUCT_NULL_HANDLE, err);
  RecordNode *node = handle->file.items.find_first(name);
  if (node == nullptr) return fail(DADOZ_MSG_PRODUCT_NOT_FOUND, DADOZ_NOT_FOUND, err);
  product_release(library_context(), static_cast<Product *>(handle->file.items.remove(node)));
  handle->file.modified = 1;
  return DADOZ_OK;
}

// --- Getters and setters ------------------------------------------------------

enum class Field : std::uint8_t {
  number,
  parent,
  version,
  size,
  label,
  location,
  filename,
  description,
  visible,
  selected,
  open
};

struct FieldAbsent {
  std::int32_t message;
  std::int32_t code;
};

FieldAbsent absent_of(Field field) {
  switch (field) {
    case Field::number:
      return {DADOZ_MSG_PRODUCT_NUMBER_ABSENT, DADOZ_PRODUCT_FIELD_ABSENT};
    case Field::parent:
      return {DADOZ_MSG_PRODUCT_PARENT_ABSENT, DADOZ_NOT_FOUND};
    case Field::version:
      return {DADOZ_MSG_PRODUCT_VERSION_ABSENT, DADOZ_NOT_FOUND};
    case Field::size:
      return {DADOZ_MSG_PRODUCT_SIZE_ABSENT, DADOZ_PRODUCT_FIELD_ABSENT};
    case Field::label:
      return {DADOZ_MSG_PRODUCT_LABEL_ABSENT, DADOZ_NOT_FOUND};
    case Field::location:
      return {DADOZ_MSG_PRODUCT_LOCATION_ABSENT, DADOZ_NOT_FOUND};
    case Field::filename:
      return {DADOZ_MSG_PRODUCT_FILENAME_ABSENT, DADOZ_NOT_FOUND};
    case Field::description:
      return {DADOZ_MSG_PRODUCT_DESCRIPTION_ABSENT, DADOZ_NOT_FOUND};
    default:
      return {0, DADOZ_OK};
  }
}

String **string_slot(Product *product, Field field) {
  switch (field) {
    case Field::parent:
      return &product->parent;
    case Field::version:
      return &product->version;
    case Field::label:
      return &product->label;
    case Field::location:
      return &product->location;
    case Field::filename:
      return &product->filename;
    case Field::description:
      return &product->description;
    default:
      return nullptr;
  }
}

Number **number_slot(Product *product, Field field) {
  if (field == Field::number) return &product->number;
  if (field == Field::size) return &product->size;
  return nullptr;
}

bool *flag_slot(Product *product, Field field) {
  if (field == Field::visible) return &product->visible;
  if (field == Field::selected) return &product->selected;
  if (field == Field::open) return &product->open;
  return nullptr;
}

std::int32_t get_field(ekdx_product *handle, const char *name, char **out, char **err,
                       Field field) {
  Product *product = handle == nullptr ? nullptr : product_of(handle->file.items.find_last(name));
  if (product == nullptr) return fail(DADOZ_MSG_PRODUCT_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  char digits[kNumberTextSize];
  const char *text = nullptr;
  if (Number **slot = number_slot(product, field)) {
    if (*slot != nullptr) {
      number_to_text(*slot, digits);
      text = digits;
    }
  } else if (String **slot = string_slot(product, field)) {
    text = string_text(context, *slot);
  } else {
    text = *flag_slot(product, field) ? "TRUE" : "FALSE";
  }
  if (text == nullptr) {
    if (out != nullptr) *out = nullptr;
    const FieldAbsent absent = absent_of(field);
    return fail(absent.message, absent.code, err);
  }
  char *copy = text_duplicate(text);
  if (copy == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (out != nullptr)
    *out = copy;
  else
    mem_free(copy);
  return DADOZ_OK;
}

std::int32_t set_field(ekdx_product *handle, const char *name, const char *text, char **err,
                       Field field) {
  Product *product = handle == nullptr ? nullptr : product_of(handle->file.items.find_last(name));
  if (product == nullptr) return fail(DADOZ_MSG_PRODUCT_NOT_FOUND, DADOZ_NOT_FOUND, err);
  Context *context = library_context();
  RecordFile &file = handle->file;
  file.modified = 1;
  if (Number **slot = number_slot(product, field)) {
    Number *number = nullptr;
    if (!number_field(context, text, &number)) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    number_release(context, *slot);
    *slot = number;
  } else if (field == Field::parent) {
    String *atom = nullptr;
    if (text != nullptr && (atom = atom_of(context, &file, text)) == nullptr) {
      return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    }
    product->parent = atom;  // atoms belong to the name space
  } else if (String **slot = string_slot(product, field)) {
    String *string = string_new(context, text);
    if (string == nullptr) return fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
    string_release(context, *slot);
    *slot = string;
  } else {
    *flag_slot(product, field) = text != nullptr && text_equal_nocase(text, "TRUE");
  }
  return DADOZ_OK;
}

}  // namespace
}  // namespace dadoz

using dadoz::Field;

extern "C" {

DADOZ_API ekdx_product *DADOZ_CALL ekdxpl(const char *path, char **err) {
  dadoz::clear_err(err);
  ekdx_product *handle = dadoz::guarded_ptr([&] { return dadoz::load(path, err); });
  return handle;
}

DADOZ_API int32_t DADOZ_CALL ekdxpln(ekdx_product *handle, char ***names, uint16_t *count,
                                     char **err) {
  return dadoz::product_call(err, [&] { return dadoz::list_names(handle, names, count, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxpi(ekdx_product *handle, const char *name, const char *number,
                                    const char *filename, const char *version, const char *label,
                                    const char *location, const char *size, char **err) {
  return dadoz::product_call(err, [&] {
    return dadoz::insert(handle, name, number, filename, version, label, location, size, err);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxpd(ekdx_product *handle, const char *name, char **err) {
  return dadoz::product_call(err, [&] { return dadoz::remove(handle, name, err); });
}

#define DADOZ_PRODUCT_FIELD(letters, field)                                                        \
  DADOZ_API int32_t DADOZ_CALL ekdxpg##letters(ekdx_product *handle, const char *name, char **out, \
                                               char **err) {                                       \
    return dadoz::product_call(                                                                    \
        err, [&] { return dadoz::get_field(handle, name, out, err, Field::field); });              \
  }                                                                                                \
  DADOZ_API int32_t DADOZ_CALL ekdxps##letters(ekdx_product *handle, const char *name,             \
                                               const char *text, char **err) {                     \
    return dadoz::product_call(                                                                    \
        err, [&] { return dadoz::set_field(handle, name, text, err, Field::field); });             \
  }

DADOZ_PRODUCT_FIELD(i, number)
DADOZ_PRODUCT_FIELD(p, parent)
DADOZ_PRODUCT_FIELD(v, version)
DADOZ_PRODUCT_FIELD(s, size)
DADOZ_PRODUCT_FIELD(b, label)
DADOZ_PRODUCT_FIELD(l, location)
DADOZ_PRODUCT_FIELD(f, filename)
DADOZ_PRODUCT_FIELD(c, description)
DADOZ_PRODUCT_FIELD(vs, visible)
DADOZ_PRODUCT_FIELD(sl, selected)
DADOZ_PRODUCT_FIELD(st, open)

#undef DADOZ_PRODUCT_FIELD

DADOZ_API int32_t DADOZ_CALL ekdxps(ekdx_product *handle) {
  return dadoz::guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] {
    if (handle == nullptr) return DADOZ_PRODUCT_NULL_HANDLE;
    return dadoz::record_file_save(dadoz::library_context(), &handle->file, dadoz::kProductFormat);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxpr(ekdx_product *handle) {
  return dadoz::guarded(DADOZ_OK, DADOZ_OK, [&] {
    dadoz::release(handle);
    return DADOZ_OK;
  });
}

}  // extern "C"
