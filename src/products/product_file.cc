// The product-file functions: load, list, insert, delete, get, set, save
// and release the products of one product file through a handle.
#include <cstring>
#include <new>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "products/product.h"
#include "products/record_api.h"
#include "products/record_file.h"
#include "runtime/alloc.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "syntax/token_stream.h"
#include "syntax/writer.h"

// The product-file handle ("prd handle").
struct ekdx_product {
  // The handle holds its file state by value in memory from mem_alloc(), so load() constructs it
  // in place and release() destroys it by hand before freeing the memory.
  dadoz::RecordFile file;
};

namespace dadoz {
namespace {

// The list keeps its items as untyped pointers; record_file_close() calls this for each node to
// turn the item back into a product.
void release_item(Context *context, void *item) {
  product_release(context, static_cast<Product *>(item));
}

Product *product_of(RecordNode *node) {
  return node == nullptr ? nullptr : static_cast<Product *>(node->item);
}

// --- Save -------------------------------------------------------------------

bool products_writable(Context *context, RecordFile *file) {
  // Asked by record_file_save() before the output is opened, so a single product that would not
  // read back refuses the whole save while the file on disk is untouched. An empty list passes,
  // and the save then writes the title line alone.
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    if (!product_writable(context, file->names, product_of(node))) return false;
  }
  return true;
}

// Works in two passes, since a column's width is known only after every product has been measured.
// A nonzero code ends the writing at once, and record_file_save() then closes the output without
// committing it.
std::int32_t products_write(Context *context, RecordFile *file, OutputFile *output) {
  ProductWidths widths;
  product_header_widths(widths);
  for (RecordNode *node = file->items.first(); node != nullptr; node = node->next) {
    ProductWidths own;
    product_column_widths(context, file->names, product_of(node), own);
    // The widths start from the titles and can only grow: with a title 7 wide and values 4 and 12
    // wide, the column ends up 12 wide.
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
      // Only the end of the input leaves the file complete. After a misfit the list lacks the
      // remaining records, and this mark makes record_file_save() refuse, as writing the list
      // would drop them.
      file->partial = stop != ProductReadStop::end;
      return;
    }
    // A full list (the count is 16-bit) or no memory for the node ends the
    // load as a record that does not fit would.
    if (record_file_append(file, product->name, product) == nullptr) {
      // The product is in no list yet, so closing the file would not reach it.
      product_release(context, product);
      file->partial = true;
      return;
    }
  }
}

void release(ekdx_product *handle);

// Gives a handle, or null with the error text set. A record that does not fit is no failure in
// itself: the handle then holds the products before it, marked partial.
ekdx_product *load(const char *path, char **err) {
  // An empty path would name the standard input; a product file is always
  // a file.
  if (path == nullptr || *path == '\0') {
    set_error_text(DADOZ_MSG_PRODUCT_FILE_OPEN, err);
    return nullptr;
  }
  Context *context = library_context();
  product_register_type();
  auto *handle = static_cast<ekdx_product *>(mem_alloc(sizeof(ekdx_product)));
  if (context == nullptr || handle == nullptr) {
    mem_free(handle);
    set_error_text(DADOZ_MSG_PRODUCT_HANDLE, err);
    return nullptr;
  }
  new (handle) ekdx_product();
  // The message is 0 for a file that opened. On failure record_file_open() has released its names
  // and paths itself, so the handle is destroyed directly and not through release().
  if (std::int32_t message = record_open_message(record_file_open(context, &handle->file, path),
                                                 DADOZ_MSG_PRODUCT_FILE_OPEN)) {
    handle->~ekdx_product();
    mem_free(handle);
    set_error_text(message, err);
    return nullptr;
  }
  // Running out of memory ends the reading as a record that does not fit
  // would; the load then fails, rather than giving a shorter file.
  const std::uint64_t refused = mem_failures();
  {
    // The records' values come from the file's own chunks.
    CellArenaScope cells(&handle->file.cells);
    read_products(context, &handle->file);
  }
  if (mem_failures() != refused) {
    // Has to come before release(): with false it removes a file that the open created, whereas
    // record_file_close() passes true and would leave that file behind.
    record_file_load_done(&handle->file, false);
    release(handle);
    set_error_text(DADOZ_MSG_NOMEM, err);
    return nullptr;
  }
  // A read error ends the tokens as the end of the file would; the products
  // after it were never seen, so the file is one that cannot be read.
  if (token_stream_read_failed(handle->file.reader)) {
    record_file_load_done(&handle->file, false);
    release(handle);
    set_error_text(DADOZ_MSG_PRODUCT_FILE_OPEN, err);
    return nullptr;
  }
  record_file_load_done(&handle->file, true);
  return handle;
}

// Changes not yet saved are dropped. record_file_close() releases the products before the name
// space that holds their names and parents, and puts a fresh empty list in place, so the
// destructor below still finds a valid one.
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
  // The length test comes first so that the pointer stays inside the name. "appInstVer" has 10
  // characters and the suffix 7, so the comparison starts at offset 3 and matches.
  return length >= suffix && text_equal_nocase(name + length - suffix, kSuffix);
}

// Affects the list of names alone: a product left out of it is still saved and can still be
// reached by its name.
bool listed(const char *name) {
  return !ends_in_instver(name);
}

std::int32_t list_names(ekdx_product *handle, char ***names, std::uint16_t *count, char **err) {
  if (handle == nullptr)
    return record_fail(DADOZ_MSG_PRODUCT_HANDLE, DADOZ_PRODUCT_NULL_HANDLE, err);
  return record_list_names(handle->file.items, listed, names, count, err);
}

// Appends a product with the parent "root", all three flags false and an empty description and
// volume. The list is unchanged unless every value could be made.
std::int32_t insert(ekdx_product *handle, const char *name, const char *number_text,
                    const char *filename, const char *version, const char *label,
                    const char *location, const char *size_text, char **err) {
  if (handle == nullptr)
    return record_fail(DADOZ_MSG_PRODUCT_HANDLE, DADOZ_PRODUCT_NULL_HANDLE, err);
  RecordFile &file = handle->file;
  if (file.items.find_first(name) != nullptr) {
    return record_fail(DADOZ_MSG_ITEM_EXISTS, DADOZ_PRODUCT_EXISTS, err);
  }
  // The count is 16-bit: a file holds at most 65535 products.
  if (file.items.full()) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);

  Context *context = library_context();
  // Atoms belong to the file's name space, so the failure path below releases neither this one nor
  // root.
  String *name_atom = record_atom(context, &file, name == nullptr ? "" : name);
  String *root = record_atom(context, &file, "root");
  Number *number = nullptr;
  Number *size = nullptr;
  // A text that is not a number is no failure: the number stays null and the insert goes on. The
  // file cannot be saved with such a product, since product_writable() wants both number and size
  // present.
  bool numbers_made = record_number_from_text(context, number_text, &number);
  numbers_made = record_number_from_text(context, size_text, &size) && numbers_made;
  String *volume_text = string_new(context, "");
  // system_product_new() takes the text over even when it fails, so volume_text is not released
  // separately below.
  SystemProduct *volume =
      volume_text == nullptr ? nullptr : system_product_new(context, volume_text);
  String *strings[5] = {string_new(context, filename), string_new(context, version),
                        string_new(context, label), string_new(context, location),
                        string_new(context, "")};
  bool made = name_atom != nullptr && root != nullptr && numbers_made && volume != nullptr;
  for (String *s : strings) made = made && s != nullptr;
  // Nothing owns the values yet, so they are released one by one here. Once product_create() has
  // been called they are no longer the caller's, even on failure, and releasing them again would
  // free them twice.
  if (!made) {
    number_release(context, number);
    number_release(context, size);
    system_product_release(context, volume);
    for (String *s : strings) string_release(context, s);
    return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  Product *product =
      product_create(context, name_atom, number, root, strings[0], strings[1], strings[2],
                     strings[3], size, false, false, false, strings[4], volume);
  if (product == nullptr) return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  if (record_file_append(&file, name_atom, product) == nullptr) {
    product_release(context, product);
    return record_fail(DADOZ_MSG_NOMEM, DADOZ_NOMEM, err);
  }
  // Set once the product is in the list; record_file_save() writes nothing while this is 0.
  file.modified = 1;
  return DADOZ_OK;
}

std::int32_t remove(ekdx_product *handle, const char *name, char **err) {
  if (handle == nullptr) return record_fail(DADOZ_MSG_NOMEM, DADOZ_PRODUCT_NULL_HANDLE, err);
  RecordNode *node = handle->file.items.find_first(name);
  if (node == nullptr) return record_fail(DADOZ_MSG_PRODUCT_NOT_FOUND, DADOZ_NOT_FOUND, err);
  // The list unlinks the node and gives back its item, which then has to be released here.
  product_release(library_context(), static_cast<Product *>(handle->file.items.remove(node)));
  handle->file.modified = 1;
  return DADOZ_OK;
}

// --- Getters and setters ------------------------------------------------------

Product *find_product(ekdx_product *handle, const char *name) {
  // A null handle gives null just as an unknown name does, so the getters and setters report both
  // as not found. Where a name occurs twice this reaches the last product, while remove() takes
  // the first.
  return handle == nullptr ? nullptr : product_of(handle->file.items.find_last(name));
}

using ProductField = RecordField<Product>;

std::int32_t get_field(ekdx_product *handle, const char *name, char **out, char **err,
                       const ProductField &field) {
  Product *product = find_product(handle, name);
  if (product == nullptr) return record_fail(DADOZ_MSG_PRODUCT_NOT_FOUND, DADOZ_NOT_FOUND, err);
  return record_field_get(library_context(), field_slot(product, field), out, err);
}

std::int32_t set_field(ekdx_product *handle, const char *name, const char *text, char **err,
                       const ProductField &field) {
  Product *product = find_product(handle, name);
  if (product == nullptr) return record_fail(DADOZ_MSG_PRODUCT_NOT_FOUND, DADOZ_NOT_FOUND, err);
  return record_field_set(library_context(), &handle->file, field_slot(product, field), text, err);
}

}  // namespace

// The fields of a product the getters and setters reach.
namespace product_fields {
// The name has no entry here: it is also the key its list node is found by, so changing the member
// alone would leave the two apart.
constexpr auto number =
    number_field(&Product::number, DADOZ_MSG_PRODUCT_NUMBER_ABSENT, DADOZ_PRODUCT_FIELD_ABSENT);
// The parent is an atom, so a set swaps the pointer and must not release the old one.
constexpr auto parent =
    atom_field(&Product::parent, DADOZ_MSG_PRODUCT_PARENT_ABSENT, DADOZ_NOT_FOUND);
constexpr auto version =
    text_field(&Product::version, DADOZ_MSG_PRODUCT_VERSION_ABSENT, DADOZ_NOT_FOUND);
constexpr auto size =
    number_field(&Product::size, DADOZ_MSG_PRODUCT_SIZE_ABSENT, DADOZ_PRODUCT_FIELD_ABSENT);
constexpr auto label = text_field(&Product::label, DADOZ_MSG_PRODUCT_LABEL_ABSENT, DADOZ_NOT_FOUND);
constexpr auto location =
    text_field(&Product::location, DADOZ_MSG_PRODUCT_LOCATION_ABSENT, DADOZ_NOT_FOUND);
constexpr auto filename =
    text_field(&Product::filename, DADOZ_MSG_PRODUCT_FILENAME_ABSENT, DADOZ_NOT_FOUND);
constexpr auto description =
    text_field(&Product::description, DADOZ_MSG_PRODUCT_DESCRIPTION_ABSENT, DADOZ_NOT_FOUND);
// A flag has a value in every product, so no absent message or code is given.
constexpr auto visible = flag_field(&Product::visible);
constexpr auto selected = flag_field(&Product::selected);
constexpr auto open = flag_field(&Product::open);
}  // namespace product_fields

}  // namespace dadoz

extern "C" {

DADOZ_API ekdx_product *DADOZ_CALL ekdxpl(const char *path, char **err) {
  dadoz::clear_err(err);
  ekdx_product *handle = dadoz::guarded_ptr([&] { return dadoz::load(path, err); });
  return handle;
}

DADOZ_API int32_t DADOZ_CALL ekdxpln(ekdx_product *handle, char ***names, uint16_t *count,
                                     char **err) {
  return dadoz::record_call(err, [&] { return dadoz::list_names(handle, names, count, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxpi(ekdx_product *handle, const char *name, const char *number,
                                    const char *filename, const char *version, const char *label,
                                    const char *location, const char *size, char **err) {
  return dadoz::record_call(err, [&] {
    return dadoz::insert(handle, name, number, filename, version, label, location, size, err);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxpd(ekdx_product *handle, const char *name, char **err) {
  return dadoz::record_call(err, [&] { return dadoz::remove(handle, name, err); });
}

// Each use defines a getter and a setter: (i, number) gives ekdxpgi and ekdxpsi. The letters
// become part of the exported names, so changing them breaks callers, and the second argument must
// name a constant of product_fields.
#define DADOZ_PRODUCT_FIELD(letters, field)                                                        \
  DADOZ_API int32_t DADOZ_CALL ekdxpg##letters(ekdx_product *handle, const char *name, char **out, \
                                               char **err) {                                       \
    return dadoz::record_call(err, [&] {                                                           \
      return dadoz::get_field(handle, name, out, err, dadoz::product_fields::field);               \
    });                                                                                            \
  }                                                                                                \
  DADOZ_API int32_t DADOZ_CALL ekdxps##letters(ekdx_product *handle, const char *name,             \
                                               const char *text, char **err) {                     \
    return dadoz::record_call(err, [&] {                                                           \
      return dadoz::set_field(handle, name, text, err, dadoz::product_fields::field);              \
    });                                                                                            \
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
    // Returns 0 without touching the disk when nothing was changed. Otherwise the file on disk
    // must still match its recorded fingerprint, the load must have been complete and every
    // product writable, checked in that order.
    return dadoz::record_file_save(dadoz::library_context(), &handle->file, dadoz::kProductFormat);
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxpr(ekdx_product *handle) {
  // A null handle is reported as DADOZ_OK too. The handle must not be used afterwards.
  return dadoz::guarded(DADOZ_OK, DADOZ_OK, [&] {
    dadoz::release(handle);
    return DADOZ_OK;
  });
}

}  // extern "C"
