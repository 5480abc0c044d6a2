// Bad inputs through the public functions, each with the result the library
// gives. docs/bad-inputs.md holds the same table for readers; a change here
// belongs there too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dadoz.h"
#include "frame/message_context.h"
#include "reliability_harness.h"

namespace dadoz::reliability {
namespace {

// "null" or "handle" for a load, with the error text's presence.
// (The error text is passed by its address: it is read only after the load.)
template <class Handle>
std::string load_result(Handle *handle, char **err, void (*release)(Handle *)) {
  // Composes the row's result before anything is given back. A null handle with no message gives
  // "null", and a null handle whose message is the text of 2630 gives "null + message 2630".
  std::string text = handle == nullptr ? "null" : "handle";
  if (*err != nullptr) {
    // The message is named by its number: the one whose text it is.
    text += " + message";
    // Only these numbers can be recognised. A message with some other text leaves the result at "+
    // message" with no number, so a row that expects a new message needs its number added here.
    // Two numbers with equal text would both be appended.
    for (std::int32_t number : {2630, 2639, 2640, 2641, 2649, 2651, 2671, 2672, 2678, 2679}) {
      char *expected = nullptr;
      set_error_text(number, &expected);
      // The null test comes first because building a std::string from a null pointer is undefined;
      // expected starts at null in each round.
      if (expected != nullptr && std::string(expected) == *err)
        text += " " + std::to_string(number);
      ekdxfm(expected);
    }
  }
  // The loop above compares against this text, so it is given up only now. The caller's pointer
  // keeps its old value and must not be read afterwards.
  ekdxfm(*err);
  if (handle != nullptr) release(handle);
  return text;
}
// These wrappers have exactly the type load_result takes. Handle is deduced from both the handle
// and the function pointer, and a function with another return type would not match.
void release_product(ekdx_product *h) {
  ekdxpr(h);
}
void release_map(ekdx_map *h) {
  ekdxmr(h);
}
void release_registry(ekdx_registry *h) {
  ekdxrr(h);
}
void release_release(ekdx_release *h) {
  ekdxlr(h);
}
void release_overlay(ekdx_overlay *h) {
  ekdxor(h);
}

// Loads a product file holding `text`, changes it and saves: how many
// products it lists, then the save's code.
std::string product_load_and_save(World &w, const std::string &text) {
  write_bytes(w.file("bad.prd"), text);
  char *err = nullptr;
  ekdx_product *handle = ekdxpl(w.path("bad.prd").c_str(), &err);
  ekdxfm(err);
  if (handle == nullptr) return "null";
  char **names = nullptr;
  std::uint16_t count = 0;
  // The list is taken before "Added" goes in, so the number reported covers only what the load
  // kept from the file.
  ekdxpln(handle, &names, &count, &err);
  take(names, count);
  ekdxfm(err);
  // The return code is not looked at: a refused addition could show only through the save's code.
  ekdxpi(handle, "Added", "9", "a.exe", "1", "A", "C:\\A", "1", &err);
  ekdxfm(err);
  const std::int32_t saved = ekdxps(handle);
  ekdxpr(handle);
  return std::to_string(count) + " listed, save " + std::to_string(saved);
}

// Unreadable map content is expected to give plain "null", with no message, while the empty path
// row further down expects message 2671 as well.
std::string map_load(World &w, const std::string &text) {
  write_bytes(w.file("bad.map"), text);
  char *err = nullptr;
  ekdx_map *handle = ekdxml(w.path("bad.map").c_str(), &err, DADOZ_PLATFORM_NT);
  return load_result(handle, &err, release_map);
}

std::string release_load(World &w, const std::string &text) {
  write_bytes(w.file("bad.rel"), text);
  char *err = nullptr;
  ekdx_release *handle = ekdxll(w.path("bad.rel").c_str(), &err);
  return load_result(handle, &err, release_release);
}

// One row of the table: run receives a World of its own and returns its outcome as text, which
// must equal result exactly; what is printed when they differ.
struct BadInput {
  const char *what;
  std::function<std::string(World &)> run;
  const char *result;
};

const BadInput kBadInputs[] = {
    // Product files.
    {"product record cut short after its name",
     [](World &w) { return product_load_and_save(w, "1 Setup\n"); }, "0 listed, save 1041"},
    {"product file of binary bytes",
     [](World &w) { return product_load_and_save(w, std::string("\x01\x00\xff\"", 4)); },
     "0 listed, save 1041"},
    {"product string never closed",
     [](World &w) {
       // The first record is already broken: setup.exe has no closing quote, so the next quote met
       // is the one in front of 1.0. That is why the row expects 0 listed, although a second
       // record follows with the string that never closes.
       return product_load_and_save(w,
                                    "1 Setup root \"setup.exe \"1.0\" \"S\" \"C:\\\" 1 true "
                                    "false true \"d\" \"v\"\n2 Beta root \"b");
     },
     "0 listed, save 1041"},
    {"product number of 4294967296 (33 bits)",
     [](World &w) {
       // 4294967296 is 2 to the 32nd, one more than a 32-bit unsigned number can hold; cut to 32
       // bits it would become 0.
       return product_load_and_save(
           w, "4294967296 Setup root \"s\" \"1\" \"S\" \"C:\" 1 true false true \"d\" \"v\"\n");
     },
     "0 listed, save 1041"},
    {"product string holding a zero byte, after a good record",
     [](World &w) {
       // The sum starts with a std::string so that '\0' is appended as a character. Inside a plain
       // literal the zero byte would end the text when it is appended, and the rest of the record
       // would be lost.
       return product_load_and_save(
           w, std::string(kProductFile) +
                  "4 Zed root \"z\" \"1\" \"Z\" \"C:\" 1 true false true \"a" + '\0' +
                  "b\" \"v\"\n");
     },
     "2 listed, save 1041"},
    {"second product record malformed",
     [](World &w) {
       // The records ahead of the broken one stay listed, yet the save still gives 1041, the same
       // code as when nothing was listed.
       return product_load_and_save(w, std::string(kProductFile) + "4 Broken root 12\n");
     },
     "2 listed, save 1041"},
    {"product value holding a double quote, saved",
     [](World &w) {
       World &world = w;
       world.load_product();
       char *err = nullptr;
       // The setter's own code is dropped, so the row rests on what the save returns.
       ekdxpsv(world.product, "Setup", "say \"hi\"", &err);
       ekdxfm(err);
       return std::to_string(ekdxps(world.product));
     },
     "1040"},
    {"product path with a base name of 1024 characters",
     [](World &w) {
       // No such file is written first; the name comes to 1028 characters with its extension.
       const std::string path = w.path("") + std::string(1024, 'a') + ".prd";
       char *err = nullptr;
       return load_result(ekdxpl(path.c_str(), &err), &err, release_product);
     },
     "null + message 2630"},
    {"product file load with a null path",
     [](World &) {
       char *err = nullptr;
       return load_result(ekdxpl(nullptr, &err), &err, release_product);
     },
     "null + message 2630"},
    {"product file load with an empty path",
     [](World &) {
       char *err = nullptr;
       return load_result(ekdxpl("", &err), &err, release_product);
     },
     "null + message 2630"},
    {"product getter on a null handle",
     [](World &) {
       char *out = nullptr;
       char *err = nullptr;
       const std::int32_t code = ekdxpgv(nullptr, "Setup", &out, &err);
       ekdxfm(err);
       // An out pointer that was set would turn the result into "6 out" and fail the row, so this
       // also checks that the failed getter leaves it null.
       return std::to_string(code) + (out == nullptr ? "" : " out");
     },
     "6"},
    {"product save of a null handle", [](World &) { return std::to_string(ekdxps(nullptr)); },
     "1002"},
    // Maps.
    {"map record with a missing column",
     [](World &w) { return map_load(w, "BASE \"exe\" \"a\" \"b\" 1 true false\n"); }, "null"},
    {"map file of binary bytes",
     [](World &w) { return map_load(w, std::string("\x00\x01\x02", 3)); }, "null"},
    {"map load with an empty path",
     [](World &) {
       char *err = nullptr;
       return load_result(ekdxml("", &err, 0), &err, release_map);
     },
     "null + message 2671"},
    {"map save of a null handle", [](World &) { return std::to_string(ekdxms(nullptr)); }, "1013"},
    // Registries.
    {"registry name holding ..\\",
     [](World &w) {
       char *err = nullptr;
       return load_result(ekdxrl(w.registry_dir.c_str(), "..\\MAIN", nullptr, &err), &err,
                          release_registry);
     },
     "null + message 2651"},
    {"registry path longer than 99 characters",
     [](World &w) {
       char *err = nullptr;
       // The name alone is 100 characters, one past the limit, whatever the length of
       // registry_dir. The temporary string lives until the whole return expression ends, so its
       // pointer stays valid during the load.
       return load_result(
           ekdxrl(w.registry_dir.c_str(), std::string(100, 'R').c_str(), nullptr, &err), &err,
           release_registry);
     },
     "null + message 2651"},
    {"registry date text without its layout",
     [](World &w) {
       w.load_registry();
       char *err = nullptr;
       // The expected 0 means that "13/45" is accepted as date text at this call; the row does not
       // save the registry.
       const std::int32_t code =
           ekdxri(w.registry, "Delta", "5", "root", "d.exe", "1", "D", "1", "13/45", "0", &err);
       ekdxfm(err);
       return std::to_string(code);
     },
     "0"},
    {"registry save of a null handle", [](World &) { return std::to_string(ekdxrs(nullptr)); },
     "1024"},
    // Release lists and overlays.
    {"release file of another format version",
     [](World &w) { return release_load(w, "[General]\nFORMAT_VERSION=1.0.0.0.1\nRELEASE=R1\n"); },
     "null"},
    {"release file without a General section",
     [](World &w) { return release_load(w, "[R1]\nVERSION=1\n"); }, "null"},
    {"release file that does not exist",
     [](World &w) {
       char *err = nullptr;
       return load_result(ekdxll(w.path("missing.rel").c_str(), &err), &err, release_release);
     },
     "null + message 2640"},
    {"release value holding a line end, forced save",
     [](World &w) {
       w.load_release();
       ekdxlsd(w.release_list, "R1", "two\nlines");
       return std::to_string(ekdxls(w.release_list, 1));
     },
     "1040"},
    {"release getter on a null handle",
     [](World &) {
       // Null handles give a different code in each family: 6 for the product getter, 1019 here
       // and 1018 for the overlay getter.
       char *out = nullptr;
       return std::to_string(ekdxlgd(nullptr, "R1", &out));
     },
     "1019"},
    {"overlay file that does not exist",
     [](World &w) {
       char *err = nullptr;
       return load_result(ekdxol(w.path("missing.ovl").c_str(), &err), &err, release_overlay);
     },
     "null + message 2640"},
    {"overlay product with a comma, forced save",
     [](World &w) {
       w.load_overlay();
       // The count passed below is 1, so the comma is part of a single product name.
       static const char *const products[] = {"a,b"};
       char *err = nullptr;
       ekdxosm(w.overlay, "Base", products, 1, &err);
       ekdxfm(err);
       return std::to_string(ekdxos(w.overlay, 1));
     },
     "1040"},
    {"overlay getter on a null handle",
     [](World &) {
       char *out = nullptr;
       return std::to_string(ekdxogd(nullptr, "Base", &out));
     },
     "1018"},
};

TEST(BadInputs, EachGivesItsResult) {
  // Stops the test before the first row if the library does not start, since the rows call into
  // it.
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  for (const BadInput &input : kBadInputs) {
    // Declared inside the loop, so each World is destroyed before the next row starts, and the
    // last one before ekdxds.
    World world;
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The left side is a
    // std::string, so the texts are compared, not the pointers.
    EXPECT_EQ(input.run(world), input.result) << input.what;
  }
  ekdxds();
}

}  // namespace
}  // namespace dadoz::reliability
