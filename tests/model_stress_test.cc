// A randomised comparison of the library with a plain in-memory model: a
// product file, a registry file, a release file and an overlay file, driven
// together through the public header by random sequences of loads, inserts,
// deletes, sets, gets, lists, saves, reloads and releases, with names that
// differ in letter case, duplicate items, and texts holding quotes, "%",
// line ends, blanks at their ends and lengths around 2048. At random points
// an allocation or a file operation is made to fail.
//
// After every step the handles are read back through the getters and
// compared with the model. A call that failed must have changed nothing:
// neither the handle nor the file. A save that wrote is checked by loading
// the file again and comparing that handle with what the model says the
// file holds. The seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dadoz.h"
#include "frame/library.h"
#include "platform/file_testing.h"
#include "runtime/alloc.h"
#include "support/env_guard.h"
#include "support/library_files.h"
#include "support/library_new.h"  // C++ allocations may fail as the library's do
#include "support/temp_dir.h"

namespace dadoz {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::take;
using testing::win;
using testing::write_file;

// ---------------------------------------------------------------------------
// Helpers shared by the models.

std::string lower(std::string text) {
  // The cast to unsigned char is needed: std::tolower is undefined for a negative value other than
  // EOF, and a plain char may be negative for bytes above 127.
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Names are compared through this one function in all four models, so a change here changes
// lookups, interning and the check for a reserved section name together.
bool same_name(const std::string &a, const std::string &b) {
  return lower(a) == lower(b);
}

// The index of the first or the last item whose key is that name, letter
// case aside; -1 when none is.
template <class T>
int find_first_named(const std::vector<T> &items, const std::string &name,
                     std::string T::*key = &T::name) {
  // With the product names Alpha, DUP, Dup, asking for "dup" gives 1 here and 2 from
  // find_last_named. Which of the two a caller uses is part of what the models assert, so they
  // cannot be swapped.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (same_name(items[i].*key, name)) return static_cast<int>(i);
  }
  return -1;
}
template <class T>
int find_last_named(const std::vector<T> &items, const std::string &name) {
  // The index is signed so that the loop can end at -1; an unsigned one would never fail the test
  // "i >= 0" and would run past the front of the vector.
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    if (same_name(items[i].name, name)) return i;
  }
  return -1;
}

// The texts of an array the library gave, each followed by ",".
std::string listed(char **names, std::uint16_t count) {
  // The comma after each item keeps an empty name visible: no items give "", one empty item gives
  // ",".
  std::string text;
  for (const std::string &n : testing::take_array(names, count)) text += n + ",";
  return text;
}

// A field of a product or registry entry: its letters, getter and setter.
template <class Handle>
struct RecordField {
  // The letters do two jobs: product_get, product_set and their registry twins choose the field by
  // them, and the log joins them to the call's prefix. A new row in a field table needs a matching
  // branch in those functions, or it falls through to the last one.
  const char *letters;
  std::int32_t (*get)(Handle *, const char *, char **, char **);
  std::int32_t (*set)(Handle *, const char *, const char *, char **);
};

// A field of a release or package: its letters, getter and setter, and
// where the model holds it.
using ReleaseGetter = std::int32_t (*)(ekdx_release *, const char *, char **);
using ReleaseSetter = std::int32_t (*)(ekdx_release *, const char *, const char *);
// Because the row carries a pointer to the member, the release and package digests and setters
// need no chain of comparisons as the product and registry ones do. A new row works without
// further code.
template <class Item>
struct SectionField {
  const char *letters;
  ReleaseGetter get;
  ReleaseSetter set;
  std::string Item::*field;
};

// A getter's call, with or without an error text to drop.
template <class Handle>
std::int32_t call_getter(std::int32_t (*get)(Handle *, const char *, char **, char **), Handle *h,
                         const char *name, char **out) {
  // The pointer starts as null and goes to ekdxfm whatever the code was, so a failed getter leaves
  // no error text behind. Only the code and the text in `out` enter the comparison.
  char *err = nullptr;
  const std::int32_t code = get(h, name, out, &err);
  ekdxfm(err);
  return code;
}
// The overload is chosen by the getter's own type, which lets field_texts serve the families with
// an error text and those without.
template <class Handle>
std::int32_t call_getter(std::int32_t (*get)(Handle *, const char *, char **), Handle *h,
                         const char *name, char **out) {
  return get(h, name, out);
}

// What each field's getter gives for the name: " code=text" in turn.
template <class Handle, class Field, std::size_t N>
std::string field_texts(Handle *h, const std::string &name, const Field (&fields)[N]) {
  std::string text;
  for (const Field &f : fields) {
    // A fresh null for each field keeps a text from the field before out of the result when a
    // getter fails without storing anything. The models write "<null>" for that case.
    char *out = nullptr;
    const std::int32_t c = call_getter(f.get, h, name.c_str(), &out);
    text += " " + std::to_string(c) + "=" + take(out);
  }
  return text;
}

// A text argument: a value, or the null pointer.
using Text = std::optional<std::string>;

// The pointer leads into the given text, so the Text must be a variable that outlives the library
// call. That is why the steps draw their values into locals first.
const char *arg(const Text &text) {
  return text ? text->c_str() : nullptr;
}

std::string show(const Text &text) {
  if (!text) return "<null>";
  std::string shown = *text;
  // A long value is cut to its first eight characters and its length, so 2048 times "y" is logged
  // as 'yyyyyyyy...(2048)' and can still be told from the one of 2047.
  if (shown.size() > 24) shown = shown.substr(0, 8) + "...(" + std::to_string(shown.size()) + ")";
  std::string escaped;
  for (char c : shown) {
    // Line ends are written as escapes so that each logged step stays on one line of the failure
    // message.
    if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else
      escaped += c;
  }
  return "'" + escaped + "'";
}

// The number a setter or insert reads from a text: unsigned decimal digits
// (none: 0), optionally K or M, with spaces around; anything else is absent.
std::optional<std::uint32_t> read_number(const Text &text) {
  // A null text gives an absent number, which is not the same as zero: the getters then answer
  // with an error code and the file cannot be written.
  if (!text) return std::nullopt;
  const std::string &t = *text;
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  // The sum is kept in 64 bits, so "4294967295" is read without overflow. When no digit follows,
  // the value stays 0, which makes "" and "K" read as 0 instead of absent.
  std::uint64_t value = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    value = value * 10 + static_cast<std::uint64_t>(t[i] - '0');
    ++i;
  }
  if (i < t.size() && (t[i] == 'K' || t[i] == 'M')) {
    // The unit follows the digits directly and only in upper case: "3K" gives 3 * 1024 = 3072 and
    // "2M" gives 2097152.
    value *= t[i] == 'K' ? 1024 : 1048576;
    ++i;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  // Whatever is left over makes the whole text absent: "12x" stops at "x", "1.5" at the point and
  // "-1" at the sign before any digit is read.
  if (i != t.size()) return std::nullopt;
  // The cast keeps the low 32 bits. No text in the number pool goes above 4294967295, so nothing
  // is cut off with the present values.
  return static_cast<std::uint32_t>(value);
}

// Getters are expected to answer in upper case whatever spelling was set, so "tRuE" reads back as
// "TRUE".
std::string flag_text(bool flag) {
  return flag ? "TRUE" : "FALSE";
}

// Only the word itself counts, letter case aside and without trimming. Null, "" and " true" are
// all false, which is why any text from the value pool may be given to a flag setter.
bool read_flag(const Text &text) {
  return text && lower(*text) == "true";
}

// A name of the record files' syntax: a letter or "_", then letters, digits
// and "_", and not a keyword.
bool is_record_name(const std::optional<std::string> &name) {
  // Null and empty are refused before the first character is read. A null parent therefore makes
  // its whole file unwritable.
  if (!name || name->empty()) return false;
  const std::string &n = *name;
  if (!(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  for (char c : n) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  // Keywords are compared with their exact letter case: "if" is refused, while "IF" passes as a
  // name.
  for (const char *word : {"if", "else", "while", "mark", "true", "false"}) {
    if (n == word) return false;
  }
  return true;
}

// A text of the record files that reads back as it is written.
bool record_text_writable(const std::string &text) {
  // A lone line feed is accepted and only the pair CR LF is refused, so "line\nfeed" is writable
  // and "cr\r\nlf" is not. The length limit includes 2048 itself; the pool holds 2047, 2048 and
  // 2049 to stand on both sides of it.
  return text.find('"') == std::string::npos && text.find("\r\n") == std::string::npos &&
         text.size() <= 2048;
}

// The interned spellings of one record file's name space: the first
// spelling met of a name is the one every later use of it gets.
struct Atoms {
  // Spellings are only ever added. Deleting an item leaves its spelling here, so a later insert of
  // the same name in other letters still gets the old one until the file is loaded again.
  std::vector<std::string> spellings;
  // Names (lower case) a call that failed may or may not have interned:
  // their spelling is not compared.
  std::vector<std::string> unsure;
  // A name already held has a settled spelling, which maybe() relies on to leave it out of the
  // unsure names.
  bool holds(const std::string &text) const {
    for (const std::string &s : spellings) {
      if (same_name(s, text)) return true;
    }
    return false;
  }
  // Suppose an insert of "Beta" fails for want of memory and "BETA" is inserted later. The library
  // may answer "Beta" or "BETA", depending on how far the failed call came, so the name is marked
  // and fold() evens out both sides.
  void maybe(const std::optional<std::string> &text) {
    if (text && !holds(*text)) unsure.push_back(lower(*text));
  }
  // The text with every spelling of an unsure name in lower case.
  std::string fold(std::string text) const {
    // Every match is folded, also one inside another word or text. That does no harm because
    // compare_all folds the handle's digest and the model's digest with the same list.
    for (const std::string &name : unsure) {
      if (name.empty()) continue;
      const std::string folded = lower(text);
      for (std::size_t at = folded.find(name); at != std::string::npos;
           at = folded.find(name, at + 1)) {
        // The replacement has the same length as what it replaces, so the positions found in the
        // lower-case copy stay right for the text while it is being changed.
        text.replace(at, name.size(), name);
      }
    }
    return text;
  }
  // Returns the spelling to store, which may differ from the one given: after "DUP", interning
  // "Dup" gives "DUP". Model code must store this result and not its argument.
  std::string intern(const std::string &text) {
    for (const std::string &s : spellings) {
      if (same_name(s, text)) return s;
    }
    spellings.push_back(text);
    return text;
  }
};

// How a product file's location is held after reading.
std::string normalise_location(std::string text) {
  // The steps run in the order slashes, trailing blanks, letters: "c:/apps/a  " becomes
  // "C:\APPS\A". Inserts and loads go through here, but the location setter keeps its text as
  // given, so a location can change by a save and a reload.
  for (char &c : text) {
    if (c == '/') c = '\\';
  }
  // Only the end is trimmed, and only of spaces, tabs and line feeds; a leading blank stays.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) {
    text.pop_back();
  }
  for (char &c : text) {
    // Only the letters a to z are changed, whatever the locale, so other bytes pass through as
    // they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// ---------------------------------------------------------------------------
// Failure injection.

struct Injection {
  // `allocation` makes one allocation fail and lets later ones succeed, which tests whether a call
  // recovers; `allocations_from` makes that one and all after it fail, which also reaches the
  // clean-up and error paths.
  enum Kind { none, allocation, allocations_from, file } kind = none;
  FileOp op = FileOp::read;
  // Counted from 1: the first allocation or operation after arming is number 1. Zero is the value
  // that turns a failure off.
  std::uint64_t k = 0;
  // The operation count at which a file failure strikes; set by arm() and read by disarm(), and
  // unused by the allocation kinds.
  std::uint64_t target = 0;

  std::string describe() const {
    switch (kind) {
      case none:
        return "";
      case allocation:
        return " [allocation " + std::to_string(k) + " fails]";
      case allocations_from:
        return " [allocations from " + std::to_string(k) + " fail]";
      case file:
        return " [file operation " + std::to_string(static_cast<int>(op)) + " #" +
               std::to_string(k) + " fails]";
    }
    return "";
  }

  // Only the library call should stand between arm() and disarm(). The test's own strings and
  // vectors allocate too, and with support/library_new.h their allocations can fail in the same
  // way.
  void arm() {
    if (kind == allocation || kind == allocations_from) {
      alloc_testing::fail_at(k, kind == allocations_from);
    } else if (kind == file) {
      // The count goes on from earlier calls, so the mark is relative to the moment of arming:
      // with 7 reads so far and k = 2 it is 9, and the failure struck if the count has reached 9
      // by the time of disarm().
      target = file_testing::count(op) + k;
      file_testing::fail_at(op, k);
    }
  }

  // Turns the failure off; true when it struck.
  bool disarm() {
    if (kind == allocation || kind == allocations_from) {
      // The answer is fetched before the failure is switched off, so that switching off cannot
      // affect it. A k larger than the number of allocations the call makes gives false, and the
      // call must then succeed as usual.
      const bool struck = alloc_testing::failed();
      alloc_testing::fail_at(0);
      return struck;
    }
    if (kind == file) {
      const bool struck = file_testing::count(op) >= target;
      file_testing::fail_at(op, 0);
      return struck;
    }
    return false;
  }
};

// ---------------------------------------------------------------------------
// The values the random steps pick from.

// Values that every family writes and reads back, and values that some
// family refuses to write (a quote, a line end, blanks at an end, a wrapping
// pair of quotes, more than 2048 characters, a "%" that needs doubling in a
// long description); the second kind is picked now and then.
template <class T>
struct Pool {
  std::vector<T> good, risky;
  // Used for the query lists, so the getters are also asked for the risky names, whether or not an
  // item of that name was ever inserted.
  std::vector<T> all() const {
    std::vector<T> items = good;
    items.insert(items.end(), risky.begin(), risky.end());
    return items;
  }
};

// The pool is built once and lives to the end of the program, so references given by Random::pick
// stay valid. A value counts as good when every family can write it; moving one that some family
// refuses into the good list would make most saves end in a refusal.
const Pool<Text> &value_texts() {
  static const Pool<Text> pool = {
      {"", "plain", "two words", "100%", "a%b", "%%", "%HOME%", "x=y;z", std::string(2047, 'x'),
       std::string(2048, 'y')},
      {std::nullopt, "say \"hi\"", "in \"side", "line\nfeed", "cr\r\nlf", " lead", "trail ",
       "\"wrapped\"", "'single'", "c:/apps/bin  ", std::string(2049, 'z'),
       "%%" + std::string(1030, 'w')}};
  return pool;
}

// Each good text gives a number through read_number and each risky one gives none. One absent
// number is enough to make a product or registry file unwritable, which is why those are kept
// rare.
const Pool<Text> &number_texts() {
  static const Pool<Text> pool = {{"0", "12", "3K", " 4 ", "", "K", "2M", "4294967295", "07", "5 "},
                                  {std::nullopt, "12x", "-1", "1.5"}};
  return pool;
}

struct Random {
  // The engine's sequence for a seed is fixed by the C++ standard, but the distribution built on
  // it is left to the library. A seed therefore repeats a run on the same standard library, not
  // necessarily on another.
  std::mt19937 engine;
  explicit Random(std::uint32_t seed) : engine(seed) {}
  std::size_t below(std::size_t n) {
    // `n` must be at least 1, since n - 1 wraps around for 0. The result runs from 0 to n - 1.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
  }
  // The draw is 0 to 99, so chance(10) is true for the ten values 0 to 9.
  bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
  template <class T>
  const T &pick(const std::vector<T> &items) {
    return items[below(items.size())];
  }
  template <class T>
  const T &pick(const Pool<T> &pool) {
    // One draw decides between the two lists and a second picks the item. Both lists must hold at
    // least one item.
    return chance(10) ? pick(pool.risky) : pick(pool.good);
  }
};

// ---------------------------------------------------------------------------
// What a step reports when the library and the model differ.

struct Log {
  std::vector<std::string> steps;
  void add(const std::string &step) {
    steps.push_back(step);
    // Only the last 30 steps are kept: adding the 31st drops the oldest. The cause of a difference
    // is usually near, and a run of 1500 steps would otherwise flood the message.
    if (steps.size() > 30) steps.erase(steps.begin());
  }
  std::string recent() const {
    std::string text;
    for (const std::string &s : steps) text += "\n  " + s;
    return text;
  }
};

// ---------------------------------------------------------------------------
// Product files.

struct Product {
  std::string name;
  // Absent after a text that is not a number. The getter then answers 1009, and the file cannot be
  // written until a setter gives a number again.
  std::optional<std::uint32_t> number;
  std::optional<std::string> parent;
  // These have no null state: a null argument is held as an empty text, unlike the parent, where
  // null stays distinct from "".
  std::string filename, version, label, location, description, volume;
  std::optional<std::uint32_t> size;
  // The defaults are what a newly inserted product is expected to have; the insert call takes no
  // flags.
  bool visible = false, selected = false, open = false;
};

// How a description reads back from the file: "%%" stands for "%", a
// reference %NAME% stays as it is; when that fails (a "%" without its
// closing one, or more than 1024 characters) the text stays as it is.
std::string read_description(const std::string &text) {
  // Worked through: "a%%b" gives "a%b", "%HOME%" stays whole because its closing "%" is found, and
  // "100%" has no closing one and comes back unchanged.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      out += text[i++];
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      i += 2;
    } else {
      const std::size_t end = text.find('%', i + 1);
      // The original is returned here and not the part built so far, so earlier doubled signs stay
      // doubled too: "%%a%" comes back as "%%a%" and not as "%a%".
      if (end == std::string::npos) return text;
      out += text.substr(i, end - i + 1);
      i = end + 1;
    }
  }
  // The limit applies to the result, not to the input. "%%" followed by 1030 letters would give
  // 1031 characters, so it stays as it is with both signs.
  return out.size() > 1024 ? text : out;
}

// A description is written as held when it reads back so, else with every
// "%" doubled, which reads back only into a text of at most 1025.
bool description_writable(const std::string &text) {
  if (!record_text_writable(text)) return false;
  // "%HOME%" and "100%" read back as themselves and need no doubling. "%%" would read back as "%",
  // so it goes on to the doubled form, "%%%%".
  if (read_description(text) == text) return true;
  const std::size_t doubled =
      text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '%'));
  return text.size() <= 1025 && doubled <= 2048;
}

// Products stay in file order with inserts at the end, and duplicate names are kept as separate
// items. The order matters because lookups go by the first or the last of a name.
struct ProductModel {
  std::vector<Product> products;
  Atoms atoms;
  // Decides whether a save is expected to write. It is not cleared by a save, only by loading the
  // file again, when the whole model is replaced.
  bool modified = false;
  bool maybe_modified = false;  // a setter failed after marking the handle
  // Set when the test adds a line to the file behind the handle's back. A save that would write is
  // then expected to fail and leave the file alone.
  bool changed_outside = false;

  // Getters and setters answer for the last item of a name, while the insert's check for an
  // existing name and the delete use the first. With DUP and Dup both held, setting "dup" changes
  // the second and deleting "dup" removes the first.
  int find_last(const std::string &name) const { return find_last_named(products, name); }
  int find_first(const std::string &name) const { return find_first_named(products, name); }
  // One unwritable field in one product refuses the whole save. The products are not changed by
  // that, so a later setter or delete can make the file writable again.
  bool writable() const {
    for (const Product &p : products) {
      if (!p.number || !p.size || !is_record_name(p.name) || !is_record_name(p.parent))
        return false;
      for (const std::string *t : {&p.filename, &p.version, &p.label, &p.location, &p.volume}) {
        if (!record_text_writable(*t)) return false;
      }
      if (!description_writable(p.description)) return false;
    }
    return true;
  }
  // What a load of the file this model saved gives.
  ProductModel reloaded() const {
    // Interning starts afresh, so names no longer in the file lose their old spelling. Delete both
    // DUP items of the first file and insert "Dup": it is held as "DUP". Save and reload before
    // the insert, and it is held as "Dup".
    ProductModel file;
    for (Product p : products) {
      p.name = file.atoms.intern(p.name);
      // The parent is read without a check, so reloaded() may only be called when writable()
      // holds, which refuses a null parent.
      p.parent = file.atoms.intern(*p.parent);
      // Brings a location given by the setter into its read form: "c:/apps/bin  " was held and
      // written so, and comes back as "C:\APPS\BIN".
      p.location = normalise_location(p.location);
      file.products.push_back(p);
    }
    return file;
  }
};

// "Zinstver" and "setupinstver" are left out of the product list because of their ending, and
// "ver" is a near miss that stays in. "bad name" can be inserted, but its blank makes the next
// save refuse.
const Pool<std::string> kProductNames = {{"Alpha", "ALPHA", "alpha", "Beta", "Gamma", "gamma",
                                          "Dup", "ver", "Zinstver", "_x1", "setupinstver"},
                                         {"bad name"}};
const Pool<Text> kParents = {{"root", "ROOT", "Alpha", "Beta"}, {std::nullopt, "if", "bad name"}};

// initial_products() states by hand what loading this text gives, so the two must be changed
// together. The rows cover names that differ only in case, blanks at the end of a location, quoted
// flags, a lone "%" and a doubled one.
const char kProductFile[] =
    "# number name parent ...\n"
    "1 Alpha root \"a.exe\" \"1.0\" \"Alpha\" \"c:/apps/a  \" 100 true false true\n"
    "  \"Alpha tools\" \"DISK1\"\n"
    "2 DUP Alpha \"d1.exe\" \"1\" \"Dup one\" \"\" 5 false false false \"first\" \"\"\n"
    "3 Dup root \"d2.exe\" \"2\" \"Dup two\" \"x\" 6 \"True\" \"FALSE\" false \"100%\" \"V\"\n"
    "4 setupinstver root \"i.ver\" \"7\" \"Inst\" \"\" 7 false false true \"a%%b\" \"\"\n";

ProductModel initial_products() {
  ProductModel m;
  auto add = [&m](const char *name, std::uint32_t number, const char *parent, const char *filename,
                  const char *version, const char *label, const char *location, std::uint32_t size,
                  bool v, bool s, bool o, const char *description, const char *volume) {
    Product p;
    // Name first, then parent, as they stand in a row: the first spelling met is the one kept, so
    // the order of these two calls matters.
    p.name = m.atoms.intern(name);
    p.parent = m.atoms.intern(parent);
    p.number = number;
    p.filename = filename;
    p.version = version;
    p.label = label;
    p.location = location;
    p.size = size;
    p.visible = v;
    p.selected = s;
    p.open = o;
    p.description = description;
    p.volume = volume;
    m.products.push_back(p);
  };
  add("Alpha", 1, "root", "a.exe", "1.0", "Alpha", "C:\\APPS\\A", 100, true, false, true,
      "Alpha tools", "DISK1");
  add("DUP", 2, "Alpha", "d1.exe", "1", "Dup one", "", 5, false, false, false, "first", "");
  // The name is given as in the file but held as "DUP", the spelling of the row before. The
  // location "x" is held in upper case.
  add("Dup", 3, "root", "d2.exe", "2", "Dup two", "X", 6, true, false, false, "100%", "V");
  add("setupinstver", 4, "root", "i.ver", "7", "Inst", "", 7, false, false, true, "a%b", "");
  return m;
}

using ProductField = RecordField<ekdx_product>;

// The order of the rows is the order of the fields in a digest. Both digests walk this table, so
// rows may be moved, but a getter and a setter must stay paired with the right letters.
const ProductField kProductFields[] = {
    {"i", ekdxpgi, ekdxpsi},    {"p", ekdxpgp, ekdxpsp},   {"v", ekdxpgv, ekdxpsv},
    {"s", ekdxpgs, ekdxpss},    {"b", ekdxpgb, ekdxpsb},   {"l", ekdxpgl, ekdxpsl},
    {"f", ekdxpgf, ekdxpsf},    {"c", ekdxpgc, ekdxpsc},   {"vs", ekdxpgvs, ekdxpsvs},
    {"sl", ekdxpgsl, ekdxpssl}, {"st", ekdxpgst, ekdxpsst}};

// The code and text a product getter gives, from the model.
std::string product_get(const ProductModel &m, const std::string &letters,
                        const std::string &name) {
  const int i = m.find_last(name);
  // An unknown name gives code 6 and no text for every field, and so does a known product without
  // a parent further down; the two cases cannot be told apart by this getter.
  if (i < 0) return "6=<null>";
  const Product &p = m.products[i];
  auto number = [](const std::optional<std::uint32_t> &n) {
    return n ? "0=" + std::to_string(*n) : std::string("1009=<null>");
  };
  if (letters == "i") return number(p.number);
  if (letters == "s") return number(p.size);
  if (letters == "p") return p.parent ? "0=" + *p.parent : "6=<null>";
  if (letters == "v") return "0=" + p.version;
  if (letters == "b") return "0=" + p.label;
  if (letters == "l") return "0=" + p.location;
  if (letters == "f") return "0=" + p.filename;
  if (letters == "c") return "0=" + p.description;
  if (letters == "vs") return "0=" + flag_text(p.visible);
  if (letters == "sl") return "0=" + flag_text(p.selected);
  return "0=" + flag_text(p.open);
}

// `p` is an element of m.products. Nothing here adds to or removes from that vector, so the
// reference stays good; the model itself is passed only for its interned names.
void product_set(Product &p, ProductModel &m, const std::string &letters, const Text &text) {
  if (letters == "i") p.number = read_number(text);
  if (letters == "s") p.size = read_number(text);
  if (letters == "p")
    p.parent = text ? std::optional<std::string>(m.atoms.intern(*text)) : std::nullopt;
  const std::string value = text.value_or("");
  if (letters == "v") p.version = value;
  if (letters == "b") p.label = value;
  // Kept exactly as given. Bringing it into the normal form here would make the model disagree
  // with what the getter is expected to give before a reload.
  if (letters == "l") p.location = value;
  if (letters == "f") p.filename = value;
  if (letters == "c") p.description = value;
  if (letters == "vs") p.visible = read_flag(text);
  if (letters == "sl") p.selected = read_flag(text);
  if (letters == "st") p.open = read_flag(text);
}

bool ends_in_instver(const std::string &name) {
  const std::string l = lower(name);
  // The length is tested first because l.size() - 7 would wrap around for a shorter name such as
  // "ver".
  return l.size() >= 7 && l.compare(l.size() - 7, 7, "instver") == 0;
}

// Held names are asked for as well as the pool's, in the spelling the model holds. Both digests
// must be given the same list, so it is always built from the model and never from the handle.
std::vector<std::string> product_queries(const ProductModel &m) {
  std::vector<std::string> names = kProductNames.all();
  for (const Product &p : m.products) names.push_back(p.name);
  return names;
}

// All that can be read through the getters goes into one text, so a single comparison covers every
// field and a difference shows up at its line in the failure message.
std::string digest_products(ekdx_product *h, const std::vector<std::string> &queries) {
  std::string text;
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  const std::int32_t code = ekdxpln(h, &names, &count, &err);
  ekdxfm(err);
  text += "list " + std::to_string(code) + ":";
  text += listed(names, count) + "\n";
  for (const std::string &q : queries) {
    text += q + field_texts(h, q, kProductFields) + "\n";
  }
  return text;
}

// The layout must match the handle's digest character by character: the list line first, then for
// each query the name followed by " code=text" for each field.
std::string digest_products(const ProductModel &m, const std::vector<std::string> &queries) {
  std::string text = "list 0:";
  for (const Product &p : m.products) {
    // Such products are missing from the list only; the getters below are still expected to answer
    // for them.
    if (!ends_in_instver(p.name)) text += p.name + ",";
  }
  text += "\n";
  for (const std::string &q : queries) {
    text += q;
    for (const ProductField &f : kProductFields) text += " " + product_get(m, f.letters, q);
    text += "\n";
  }
  return text;
}

// A handle read for the names the model asks about, and the model itself.
std::string digest(ekdx_product *h, const ProductModel &m) {
  return digest_products(h, product_queries(m));
}
std::string digest(const ProductModel &m) {
  return digest_products(m, product_queries(m));
}

// ---------------------------------------------------------------------------
// Registry files.

struct Entry {
  // References hold ids because positions shift when an entry is deleted and names are not fixed
  // to one entry. An id is not given out twice within one model.
  int id = 0;  // who the references point at
  std::string name;
  std::optional<std::uint32_t> number, size, mode;
  std::optional<std::string> parent;
  std::string filename, version, label, description;
  // Stands for the whole date: no getter of the table reads it back, so the model only needs to
  // know whether it keeps the file from being written.
  bool date_ok = true;
  std::vector<int> references;  // ids, in the order held
  // Entries read from the file are visible, and this default serves them. An insert sets the flag
  // to false itself.
  bool visible = true, open = false;
};

struct RegistryModel {
  std::vector<Entry> entries;
  Atoms atoms;
  int next_id = 1;
  bool modified = false;
  bool maybe_modified = false;
  bool changed_outside = false;

  int find_last(const std::string &name) const { return find_last_named(entries, name); }
  int find_first(const std::string &name) const { return find_first_named(entries, name); }
  // The pointer leads into `entries` and holds only until that vector changes. Callers use it
  // without a null check, which is right because deleting an entry also strikes its id out of
  // every reference list.
  const Entry *by_id(int id) const {
    for (const Entry &e : entries) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // Mode and visibility are not asked about: an entry without a mode can still be written, and
  // reloaded() puts both back to fixed values.
  bool writable() const {
    for (const Entry &e : entries) {
      if (!e.number || !e.size || !e.date_ok || !is_record_name(e.name) ||
          !is_record_name(e.parent))
        return false;
      for (const std::string *t : {&e.filename, &e.version, &e.label, &e.description}) {
        if (!record_text_writable(*t)) return false;
      }
    }
    return true;
  }
  // Must only be called when writable() holds, as the parent is read without a check. Entries are
  // copied first, then numbered, and only then are the references resolved.
  RegistryModel reloaded() const {
    RegistryModel file;
    for (Entry e : entries) {
      e.name = file.atoms.intern(e.name);
      e.parent = file.atoms.intern(*e.parent);
      // The names are interned in the order a row holds them: the entry, its parent, then its
      // references.
      for (int id : e.references) file.atoms.intern(by_id(id)->name);
      // Neither of these two survives a save: whatever was held, an entry reads back as visible
      // and with mode 0.
      e.visible = true;
      e.mode = 0;
      file.entries.push_back(e);
    }
    // A written reference names an entry; reading resolves it to the last
    // entry of that name.
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
      Entry &e = file.entries[i];
      // Ids start again from 1 in file order. When Setup has been deleted from the first registry,
      // Alpha goes from 2 to 1 and Beta from 3 to 2.
      e.id = file.next_id++;
    }
    // A separate pass is needed because an entry may refer to one further down, which has no new
    // id until the pass above is done. Both vectors have the same order, so index i means the same
    // entry in each.
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
      std::vector<int> resolved;
      for (int id : entries[i].references) {
        // The old id is looked up in this model and its name in the new one. After the deletion in
        // the example above, Beta's reference to id 2 becomes a reference to id 1, which is still
        // Alpha. The search cannot fail, since every entry was copied.
        resolved.push_back(file.entries[file.find_last(by_id(id)->name)].id);
      }
      file.entries[i].references = resolved;
    }
    return file;
  }
};

const Pool<std::string> kEntryNames = {
    {"Setup", "SETUP", "Alpha", "alpha", "Beta", "Gamma", "GAMMA", "Dup"}, {"bad name"}};
// The insert step compares with the two good texts literally, so a new valid date must be added
// there as well.
const Pool<Text> kDates = {{"11/14/96 09:03:41 AM", "01/02/03 12:00:00 PM"},
                           {"not a date", "", std::nullopt}};
// A plain list and not a pool, so valid and invalid modes come up equally often. An absent mode
// does not stop a save.
const std::vector<Text> kModes = {"0", "1", "2", "3", "4", "x", std::nullopt};

// initial_registry() must be kept in step with this text. The rows end in one flag or two, and the
// last is the one the model holds as `open`. References and parents are spelled in other letters
// than the entries they mean.
const char kRegistryFile[] =
    "\n"
    "1 Setup root \"setup.exe\" \"1.0\" \"Setup\" 120 \"11/14/96 09:03:41 AM\" [] \"The "
    "installer\" true\n"
    "2 Alpha Setup \"alpha.exe\" \"2.11\" \"Alpha Tools\" 3072 \"01/02/96 03:04:05 PM\" [Setup] "
    "\"Alpha tools\" true false\n"
    "3 Beta SETUP \"beta.exe\" \"3.0\" \"Beta\" 45 \"12/31/99 11:59:59 PM\" [alpha,Setup] "
    "\"Beta%X%\" false\n";

RegistryModel initial_registry() {
  RegistryModel m;
  auto add = [&m](const char *name, std::uint32_t number, const char *parent, const char *filename,
                  const char *version, const char *label, std::uint32_t size,
                  std::vector<int> references, const char *description, bool open) {
    Entry e;
    e.id = m.next_id++;
    e.name = m.atoms.intern(name);
    e.parent = m.atoms.intern(parent);
    e.number = number;
    e.filename = filename;
    e.version = version;
    e.label = label;
    e.size = size;
    e.references = references;
    e.description = description;
    e.open = open;
    e.mode = 0;
    m.entries.push_back(e);
  };
  add("Setup", 1, "root", "setup.exe", "1.0", "Setup", 120, {}, "The installer", true);
  add("Alpha", 2, "Setup", "alpha.exe", "2.11", "Alpha Tools", 3072, {1}, "Alpha tools", false);
  // Ids follow the order of these calls, so {2, 1} means Alpha, then Setup, the order of the list
  // in the file. The parent "SETUP" of that row is held as "Setup".
  add("Beta", 3, "Setup", "beta.exe", "3.0", "Beta", 45, {2, 1}, "Beta%X%", false);
  return m;
}

using RegistryField = RecordField<ekdx_registry>;

const RegistryField kRegistryFields[] = {{"i", ekdxrgi, ekdxrsi},    {"p", ekdxrgp, ekdxrsp},
                                         {"v", ekdxrgv, ekdxrsv},    {"b", ekdxrgb, ekdxrsb},
                                         {"f", ekdxrgf, ekdxrsf},    {"s", ekdxrgs, ekdxrss},
                                         {"c", ekdxrgc, ekdxrsc},    {"m", ekdxrgm, ekdxrsm},
                                         {"vs", ekdxrgvs, ekdxrsvs}, {"st", ekdxrgst, ekdxrsst}};

std::string registry_get(const RegistryModel &m, const std::string &letters,
                         const std::string &name) {
  const int i = m.find_last(name);
  if (i < 0) return "6=<null>";
  const Entry &e = m.entries[i];
  auto number = [](const std::optional<std::uint32_t> &n) {
    // The absent number has its own code here, 1011, where the product getters give 1009.
    return n ? "0=" + std::to_string(*n) : std::string("1011=<null>");
  };
  if (letters == "i") return number(e.number);
  if (letters == "s") return number(e.size);
  if (letters == "m") return number(e.mode);
  if (letters == "p") return e.parent ? "0=" + *e.parent : "6=<null>";
  if (letters == "v") return "0=" + e.version;
  if (letters == "b") return "0=" + e.label;
  if (letters == "f") return "0=" + e.filename;
  if (letters == "c") return "0=" + e.description;
  if (letters == "vs") return "0=" + flag_text(e.visible);
  return "0=" + flag_text(e.open);
}

void registry_set(Entry &e, RegistryModel &m, const std::string &letters, const Text &text) {
  if (letters == "i") e.number = read_number(text);
  if (letters == "s") e.size = read_number(text);
  // The setter holds any number as it is, "3K" as 3072 for instance, while an insert maps its mode
  // to a small set of values first.
  if (letters == "m") e.mode = read_number(text);
  if (letters == "p")
    e.parent = text ? std::optional<std::string>(m.atoms.intern(*text)) : std::nullopt;
  const std::string value = text.value_or("");
  if (letters == "v") e.version = value;
  if (letters == "b") e.label = value;
  if (letters == "f") e.filename = value;
  if (letters == "c") e.description = value;
  if (letters == "vs") e.visible = read_flag(text);
  if (letters == "st") e.open = read_flag(text);
}

std::vector<std::string> registry_queries(const RegistryModel &m) {
  std::vector<std::string> names = kEntryNames.all();
  for (const Entry &e : m.entries) names.push_back(e.name);
  return names;
}

std::string digest_registry(ekdx_registry *h, const std::vector<std::string> &queries) {
  std::string text;
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  const std::int32_t code = ekdxrln(h, &names, &count, &err);
  ekdxfm(err);
  text += "list " + std::to_string(code) + ":";
  text += listed(names, count) + "\n";
  for (const std::string &q : queries) {
    text += q;
    text += field_texts(h, q, kRegistryFields);
    char **refs = nullptr;
    std::uint16_t ref_count = 0;
    // The pointer already went to ekdxfm, so it is set back to null before each call; a call that
    // stores no error text would otherwise send the old one there again.
    err = nullptr;
    const std::int32_t c = ekdxrgr(h, q.c_str(), &ref_count, &refs, &err);
    ekdxfm(err);
    text += " r" + std::to_string(c) + "=" + listed(refs, ref_count) + "\n";
  }
  return text;
}

// References are kept as ids and turned into names here, so the digest shows them as the getter
// does, in the interned spelling.
std::string digest_registry(const RegistryModel &m, const std::vector<std::string> &queries) {
  std::string text = "list 0:";
  for (const Entry &e : m.entries) text += e.name + ",";
  text += "\n";
  for (const std::string &q : queries) {
    text += q;
    for (const RegistryField &f : kRegistryFields) text += " " + registry_get(m, f.letters, q);
    const int i = m.find_last(q);
    if (i < 0) {
      text += " r6=";
    } else {
      text += " r0=";
      for (int id : m.entries[i].references) text += m.by_id(id)->name + ",";
    }
    text += "\n";
  }
  return text;
}

std::string digest(ekdx_registry *h, const RegistryModel &m) {
  return digest_registry(h, registry_queries(m));
}
std::string digest(const RegistryModel &m) {
  return digest_registry(m, registry_queries(m));
}

// ---------------------------------------------------------------------------
// Section-and-key files: release lists and overlays.

// A value that reads back from a section-and-key file as it is written.
bool section_value_writable(const std::string &text) {
  if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos) return false;
  // Empty is settled before the first and last characters are looked at, since an empty text has
  // neither.
  if (text.empty()) return true;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (blank(text.front()) || blank(text.back())) return false;
  // A single quote character is both first and last, hence the length test. "'q" is accepted and
  // "'q'" refused, because a pair around the value would be taken off on reading. Quotes inside
  // and any length are fine here, unlike in the record files.
  if (text.size() >= 2 && text.front() == text.back() &&
      (text.front() == '"' || text.front() == '\''))
    return false;
  return true;
}

bool section_name_writable(const std::string &name, const char *first_section) {
  // A comma would split the name in the list at the head of the file, and a name equal to the
  // first section's, letter case aside, would share that section.
  return !name.empty() && name.find(',') == std::string::npos && section_value_writable(name) &&
         !same_name(name, first_section);
}

// Commas stand between the items only, so no item and one empty item give the same text. Where
// that matters, the caller has to test the items themselves.
std::string join(const std::vector<std::string> &items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

struct Package {
  // Packages are built from brace lists, so the order of these members counts; a new one in the
  // middle would shift the values of every such list.
  std::string section, name, version, description, os, os_version, long_name, part_number, media;
  // The number of times release lists name this package, a repeat within one list included. At 0
  // the package is taken out of the registry.
  int references = 1;
};

struct Release {
  std::string name, version, description, part_number;
  // Only names are held; the fields live once in the model's package registry. Setting a field of
  // a package is therefore seen through every release that lists it.
  std::vector<std::string> packages;  // section names, as registered
};

struct ReleaseModel {
  std::vector<Release> releases;
  std::vector<Package> packages;  // the registry, in order of registration
  // Set by inserting or deleting a release only. The setters of release and package fields and of
  // package lists leave it alone, so after them an unforced save is expected to write nothing.
  bool modified = false;
  bool file_changed = false;  // since the load

  int find_release(const std::string &name) const { return find_first_named(releases, name); }
  // The search goes by section and not by the package's name, which is a separate field and what
  // the package lists show.
  int find_package(const std::string &section) const {
    return find_first_named(packages, section, &Package::section);
  }
  // Registers a package made of that section name (or counts it once more);
  // gives the registered section name.
  std::string add_package(const Package &p) {
    const int i = find_package(p.section);
    if (i >= 0) {
      // The fields of the given package are ignored when the section is already known, letter case
      // aside. After the first file is set up P1 counts 2, P2 counts 3 and P3 counts 1.
      ++packages[i].references;
      return packages[i].section;
    }
    packages.push_back(p);
    // The count is set here because the given package may be a copy from another model and bring
    // that model's count along.
    packages.back().references = 1;
    return p.section;
  }
  void drop_package(const std::string &section) {
    const int i = find_package(section);
    if (i < 0) return;
    // Erasing shifts the packages behind it, so an index from find_package must not be kept across
    // this call.
    if (--packages[i].references == 0) packages.erase(packages.begin() + i);
  }
  // The joined lists are tested as well as the single names, because each list is written as one
  // value and its ends decide about blanks and quotes.
  bool writable() const {
    std::vector<std::string> names;
    for (const Release &r : releases) {
      if (!section_name_writable(r.name, "General")) return false;
      for (const std::string *t : {&r.version, &r.description, &r.part_number}) {
        if (!section_value_writable(*t)) return false;
      }
      if (!section_value_writable(join(r.packages))) return false;
      names.push_back(r.name);
    }
    if (!section_value_writable(join(names))) return false;
    for (const Package &p : packages) {
      // Releases and packages share one name space in the file, so a package named like a release
      // would mean the same section. "Both" stands in both name pools to bring this about.
      if (!section_name_writable(p.section, "General") || find_release(p.section) >= 0)
        return false;
      for (const std::string *t : {&p.name, &p.version, &p.description, &p.os, &p.os_version,
                                   &p.long_name, &p.part_number, &p.media}) {
        if (!section_value_writable(*t)) return false;
      }
    }
    return true;
  }
  ReleaseModel reloaded() const {
    ReleaseModel file;
    for (const Release &r : releases) {
      // The file holds one section for a name, so every release of that name reads back with the
      // first one's contents. Insert "r1" beside a filled "R1", save and load: "r1" then has the
      // version, description and packages of "R1" but keeps its own spelling.
      Release read = releases[find_release(r.name)];
      read.name = r.name;
      std::vector<std::string> listed;
      for (const std::string &section : read.packages) {
        // Packages are registered again from the lists alone, so the counts start afresh and a
        // package no release lists is gone. The lookup finds each section, since listing a package
        // counts it and only deleting that release takes the count back.
        listed.push_back(file.add_package(packages[find_package(section)]));
      }
      read.packages = listed;
      file.releases.push_back(read);
    }
    return file;
  }
};

// Names with a comma or equal to "General" can be inserted, and the save is then expected to
// refuse. A blank inside a name, as in "Rel 3", is no obstacle.
const Pool<std::string> kReleaseNames = {{"R1", "r1", "R2", "New", "Rel 3"},
                                         {"Both", "a,b", "General"}};
const Pool<std::string> kSections = {{"P1", "p1", "P2", "P3", "P9", "Pkg X"}, {"Both", "x,y"}};

// R1 is listed twice and P2 is once spelled "p2", so loading has to deal with a repeated release
// and with a package shared under another spelling. initial_releases() must follow any change
// here.
const char kReleaseFile[] =
    "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1,R2,R1\n"
    "[R1]\nDESCRIPTION=First release\nVERSION=1.0\nPART_NUMBER=A-100\nPACKAGES=P1,P2\n"
    "[R2]\nDESCRIPTION=Second\nVERSION=2.0\nPART_NUMBER=A-200\nPACKAGES=p2,P3\n"
    "[P1]\nNAME=Package one\nDESCRIPTION=The first package\nVERSION=1.1\nOS=NT\n"
    "OS_VERSION=4.0\nMEDIA=CD\nLONG_NAME=Package number one\nPART_NUMBER=B1\n"
    "[P2]\nNAME=Package two\nVERSION=2.2\n"
    "[P3]\nNAME=Three\n";

ReleaseModel initial_releases() {
  ReleaseModel m;
  Package p1{"P1", "Package one", "1.1", "The first package", "NT", "4.0", "Package number one",
             "B1", "CD"};
  Package p2{"P2", "Package two", "2.2", "", "", "", "", "", ""};
  Package p3{"P3", "Three", "", "", "", "", "", "", ""};
  Release r1{"R1", "1.0", "First release", "A-100", {}};
  Release r2{"R2", "2.0", "Second", "A-200", {}};
  r1.packages = {m.add_package(p1), m.add_package(p2)};
  r2.packages = {m.add_package(p2), m.add_package(p3)};
  m.releases.push_back(r1);
  m.releases.push_back(r2);
  // The second R1 of the list is a release of its own with the same fields. Its packages are added
  // again so that the counts match what deleting each release will take back.
  Release again = r1;
  again.packages = {m.add_package(p1), m.add_package(p2)};
  m.releases.push_back(again);
  return m;
}

using ReleaseField = SectionField<Release>;
const ReleaseField kReleaseFields[] = {{"d", ekdxlgd, ekdxlsd, &Release::description},
                                       {"v", ekdxlgv, ekdxlsv, &Release::version},
                                       {"pn", ekdxlgpn, ekdxlspn, &Release::part_number}};

using PackageField = SectionField<Package>;
// A package's name has no row here; it is compared through the package lists, which give names and
// not sections.
const PackageField kPackageFields[] = {{"d", ekdxlpgd, ekdxlpsd, &Package::description},
                                       {"v", ekdxlpgv, ekdxlpsv, &Package::version},
                                       {"o", ekdxlpgo, ekdxlpso, &Package::os},
                                       {"ov", ekdxlpgov, ekdxlpsov, &Package::os_version},
                                       {"m", ekdxlpgm, ekdxlpsm, &Package::media},
                                       {"l", ekdxlpgl, ekdxlpsl, &Package::long_name}};

std::vector<std::string> release_queries(const ReleaseModel &m) {
  std::vector<std::string> names = kReleaseNames.all();
  for (const Release &r : m.releases) names.push_back(r.name);
  return names;
}
std::vector<std::string> section_queries(const ReleaseModel &m) {
  std::vector<std::string> names = kSections.all();
  for (const Package &p : m.packages) names.push_back(p.section);
  return names;
}

std::string digest_releases(ekdx_release *h, const std::vector<std::string> &releases,
                            const std::vector<std::string> &sections) {
  char **names = nullptr;
  std::uint16_t count = 0;
  // The call ends with this statement, and the array is read in the next one. Joining both into
  // one expression would leave open whether `names` is read before the call has set it.
  std::string text = "list " + std::to_string(ekdxlgl(h, &names, &count)) + ":";
  text += listed(names, count) + "\n";
  for (const std::string &q : releases) {
    text += q;
    text += field_texts(h, q, kReleaseFields);
    char **packages = nullptr;
    std::uint16_t package_count = 0;
    text += " p" + std::to_string(ekdxlgp(h, q.c_str(), &packages, &package_count)) + "=";
    text += listed(packages, package_count) + "\n";
  }
  for (const std::string &q : sections) {
    text += q;
    text += field_texts(h, q, kPackageFields) + "\n";
  }
  return text;
}

std::string digest_releases(const ReleaseModel &m, const std::vector<std::string> &releases,
                            const std::vector<std::string> &sections) {
  std::string text = "list 0:";
  for (const Release &r : m.releases) text += r.name + ",";
  text += "\n";
  for (const std::string &q : releases) {
    text += q;
    const int i = m.find_release(q);
    for (const ReleaseField &f : kReleaseFields) {
      // The member pointer is applied before the "+", so this appends the field's text. Unknown
      // releases answer 1020 and unknown packages 1029, further down.
      text += i < 0 ? " 1020=<null>" : " 0=" + m.releases[i].*f.field;
    }
    if (i < 0) {
      text += " p1020=";
    } else {
      text += " p0=";
      for (const std::string &s : m.releases[i].packages) {
        // The list shows the packages' names: R2 of the first file gives "Package two,Three,". A
        // package first registered by a setter shows its section name, as it has no other.
        text += m.packages[m.find_package(s)].name + ",";
      }
    }
    text += "\n";
  }
  for (const std::string &q : sections) {
    text += q;
    const int i = m.find_package(q);
    for (const PackageField &f : kPackageFields) {
      text += i < 0 ? " 1029=<null>" : " 0=" + m.packages[i].*f.field;
    }
    text += "\n";
  }
  return text;
}

std::string digest(ekdx_release *h, const ReleaseModel &m) {
  return digest_releases(h, release_queries(m), section_queries(m));
}
std::string digest(const ReleaseModel &m) {
  return digest_releases(m, release_queries(m), section_queries(m));
}

struct Overlay {
  std::string name, description;
  // Plain texts in the order given, with repeats kept. The model does not ask whether a product of
  // that name exists anywhere.
  std::vector<std::string> products;
};

struct OverlayModel {
  std::vector<Overlay> overlays;
  bool modified = false;
  bool file_changed = false;

  int find(const std::string &name) const { return find_first_named(overlays, name); }
  bool writable() const {
    std::vector<std::string> names;
    for (const Overlay &o : overlays) {
      if (!section_name_writable(o.name, "Overlays") || !section_value_writable(o.description))
        return false;
      for (const std::string &p : o.products) {
        // Such an item would read back as another list: "a,b" as two items, and an empty one not
        // at all, as "P1,,P2" in the first file shows.
        if (p.empty() || p.find(',') != std::string::npos) return false;
      }
      // The ends of the whole list decide about blanks and quotes: "'q'" alone is refused, but
      // behind "P1" it can be written, as the joined value then starts with "P".
      if (!section_value_writable(join(o.products))) return false;
      names.push_back(o.name);
    }
    return section_value_writable(join(names));
  }
  OverlayModel reloaded() const {
    OverlayModel file;
    for (const Overlay &o : overlays) {
      // As with releases, one section serves all overlays of a name, so each of them reads back
      // with the first one's description and products and only its own spelling.
      Overlay read = overlays[find(o.name)];
      read.name = o.name;
      file.overlays.push_back(read);
    }
    return file;
  }
};

const Pool<std::string> kOverlayNames = {{"Base", "base", "Extra", "New one"}, {"a,b", "Overlays"}};
const Pool<std::string> kOverlayProducts = {{"P1", "P 2", "'q"},
                                            {" lead", "trail ", "", "a,b", "'q'"}};

// The text ends without a line end, so anything added to this file has to begin with one, or it
// would become part of the last value.
const char kOverlayFile[] =
    "[Overlays]\nNames=Base,Extra,base\n"
    "[Base]\nDescription=Base overlay\nProducts=P1,,P2\n"
    "[Extra]\nDescription=Extra overlay\nProducts=P3";

OverlayModel initial_overlays() {
  OverlayModel m;
  m.overlays.push_back({"Base", "Base overlay", {"P1", "P2"}});
  m.overlays.push_back({"Extra", "Extra overlay", {"P3"}});
  m.overlays.push_back({"base", "Base overlay", {"P1", "P2"}});
  return m;
}

std::vector<std::string> overlay_queries(const OverlayModel &m) {
  std::vector<std::string> names = kOverlayNames.all();
  for (const Overlay &o : m.overlays) names.push_back(o.name);
  return names;
}

std::string digest_overlays(ekdx_overlay *h, const std::vector<std::string> &queries) {
  char **names = nullptr;
  std::uint16_t count = 0;
  std::string text = "list " + std::to_string(ekdxogl(h, &names, &count)) + ":";
  text += listed(names, count) + "\n";
  for (const std::string &q : queries) {
    char *out = nullptr;
    const std::int32_t described = ekdxogd(h, q.c_str(), &out);
    text += q + " " + std::to_string(described) + "=" + take(out);
    char **products = nullptr;
    std::uint16_t product_count = 0;
    text += " m" + std::to_string(ekdxogm(h, q.c_str(), &products, &product_count)) + "=";
    text += listed(products, product_count) + "\n";
  }
  return text;
}

std::string digest_overlays(const OverlayModel &m, const std::vector<std::string> &queries) {
  std::string text = "list 0:";
  for (const Overlay &o : m.overlays) text += o.name + ",";
  text += "\n";
  for (const std::string &q : queries) {
    const int i = m.find(q);
    if (i < 0) {
      // An unknown overlay gives 121 from both getters, with no text and with no list.
      text += q + " 121=<null> m121=\n";
      continue;
    }
    text += q + " 0=" + m.overlays[i].description + " m0=";
    for (const std::string &p : m.overlays[i].products) text += p + ",";
    text += "\n";
  }
  return text;
}

std::string digest(ekdx_overlay *h, const OverlayModel &m) {
  return digest_overlays(h, overlay_queries(m));
}
std::string digest(const OverlayModel &m) {
  return digest_overlays(m, overlay_queries(m));
}

// Releases a handle of any of the four kinds.
std::int32_t release_handle(ekdx_product *h) {
  // The overloads let the templates reopen() and check_reads_back() release a handle without
  // knowing its kind.
  return ekdxpr(h);
}
std::int32_t release_handle(ekdx_registry *h) {
  return ekdxrr(h);
}
std::int32_t release_handle(ekdx_release *h) {
  return ekdxlr(h);
}
std::int32_t release_handle(ekdx_overlay *h) {
  return ekdxor(h);
}

// ---------------------------------------------------------------------------
// The run: four files, their handles and their models.

class ModelStress {
 public:
  // The path members are already set when the body runs. The files must be written before
  // load_all(), and each model starts as the hand-written reading of its file, not as something
  // read through the library.
  explicit ModelStress(std::uint32_t seed) : random_(seed) {
    write_file(file("setup.prd"), kProductFile);
    fs::create_directory(file("VEZIDIZ"));
    write_file(file("VEZIDIZ") / "MAIN.RGS", kRegistryFile);
    write_file(file("setup.rel"), kReleaseFile);
    write_file(file("setup.ovl"), kOverlayFile);
    products_ = initial_products();
    registry_ = initial_registry();
    releases_ = initial_releases();
    overlays_ = initial_overlays();
    load_all();
  }
  ~ModelStress() {
    // A handle is null when its last load failed, so each is tested first. The handles are
    // released here, before the members, and with them the directory, are destroyed.
    if (product_ != nullptr) ekdxpr(product_);
    if (registry_handle_ != nullptr) ekdxrr(registry_handle_);
    if (release_ != nullptr) ekdxlr(release_);
    if (overlay_ != nullptr) ekdxor(overlay_);
  }

  void run(int steps) {
    // The run stops at the first failure: after it the handle and the model are out of step, and
    // all later differences would only be its consequences.
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
      step_ = step;
      switch (random_.below(4)) {
        case 0:
          product_step();
          break;
        case 1:
          registry_step();
          break;
        case 2:
          release_step();
          break;
        default:
          overlay_step();
          break;
      }
      // All four handles are compared after each step, not just the one used, so a call that
      // disturbs another file's handle is noticed at once.
      compare_all();
    }
  }

 private:
  fs::path file(const char *name) const { return dir_.path() / name; }
  fs::path product_file() const { return file("setup.prd"); }
  fs::path registry_file() const { return file("VEZIDIZ") / "MAIN.RGS"; }
  fs::path release_file() const { return file("setup.rel"); }
  fs::path overlay_file() const { return file("setup.ovl"); }

  // Loads a handle on the file of its kind; the error text goes to `err`.
  void load(ekdx_product *&h, char **err) const { h = ekdxpl(product_path_.c_str(), err); }
  void load(ekdx_registry *&h, char **err) const {
    // The library is given the directory above VEZIDIZ and the bare name, and is expected to find
    // VEZIDIZ/MAIN.RGS from them.
    h = ekdxrl(registry_dir_.c_str(), "MAIN", nullptr, err);
  }
  void load(ekdx_release *&h, char **err) const { h = ekdxll(release_path_.c_str(), err); }
  void load(ekdx_overlay *&h, char **err) const { h = ekdxol(overlay_path_.c_str(), err); }
  // The same, dropping the error text.
  template <class Handle>
  void load(Handle *&h) const {
    char *err = nullptr;
    load(h, &err);
    ekdxfm(err);
  }

  // A method of its own because googletest's fatal assertions return from their function and
  // cannot stand in a constructor. After a failure here run() takes no step.
  void load_all() {
    load(product_);
    load(registry_handle_);
    load(release_);
    load(overlay_);
    ASSERT_NE(product_, nullptr);
    ASSERT_NE(registry_handle_, nullptr);
    ASSERT_NE(release_, nullptr);
    ASSERT_NE(overlay_, nullptr);
  }

  // Picks the failure of the next call, if any.
  Injection choose_injection() {
    Injection injection;
    const std::size_t roll = random_.below(100);
    // Of 100 rolls, 60 inject nothing, 25 an allocation failure and 15 a file failure, so most
    // steps move the model on and saves have something to write.
    if (roll < 60) return injection;
    if (roll < 85) {
      injection.kind = random_.chance(70) ? Injection::allocation : Injection::allocations_from;
      // Small numbers are preferred, since many calls make few allocations; up to 30 reaches into
      // loads and saves. A number beyond what the call makes does not strike, and the call is then
      // judged as one without a failure.
      injection.k = 1 + random_.below(random_.chance(60) ? 4 : 30);
    } else {
      static const FileOp ops[] = {FileOp::create, FileOp::write,  FileOp::flush,
                                   FileOp::close,  FileOp::rename, FileOp::read};
      injection.kind = Injection::file;
      // The bound must equal the number of operations in the table above.
      injection.op = ops[random_.below(6)];
      injection.k = 1 + random_.below(3);
    }
    return injection;
  }

  Text pick_text() { return random_.pick(value_texts()); }
  Text pick_number() { return random_.pick(number_texts()); }

  std::string where(const std::string &what) const {
    return "step " + std::to_string(step_) + ": " + what + log_.recent();
  }

  // The outcome of one call: when the failure struck and the call failed,
  // nothing may have changed; otherwise the call must give what the model
  // says. `failure_codes` are the codes the call may give for the failure.
  // Gives true when the model is to take the call's effect.
  bool judge(const std::string &what, const Injection &injection, bool struck, std::int32_t code,
             std::int32_t expected, const std::vector<std::int32_t> &failure_codes,
             const std::function<std::string()> &digest_now, const std::string &digest_before,
             const fs::path &path, const std::string &file_before) {
    const std::string step =
        what + injection.describe() + (struck ? " (struck)" : "") + " -> " + std::to_string(code);
    log_.add(step);
    // The expected code is accepted even when the failure struck: the library may have got round
    // it, or the call may have ended with its ordinary error. compare_all() then checks the
    // effect.
    if (code == expected) return true;
    // Both conditions are needed: a failure code without a strike, or a strike with some other
    // code, counts as a difference from the model.
    if (struck &&
        std::find(failure_codes.begin(), failure_codes.end(), code) != failure_codes.end()) {
      EXPECT_EQ(digest_now(), digest_before) << where("a failed call changed the handle");
      EXPECT_EQ(read_file(path), file_before) << where("a failed call changed the file");
      return false;
    }
    ADD_FAILURE() << where("code " + std::to_string(code) + ", the model says " +
                           std::to_string(expected));
    // The caller must leave the model alone when this gives false, or it would take on an effect
    // that the call did not have.
    return false;
  }

  // The judge of the calls of one step on a file, which holds the handle and
  // the file as they are before the step: check(what, code, struck,
  // expected, failure codes) as judge() above.
  template <class Handle, class Model>
  auto step_judge(const Injection &injection, Handle *const &handle, const Model &model,
                  const fs::path &path) {
    // Both snapshots are taken before the step arms its failure, so reading them cannot be hit by
    // it.
    const std::string before = digest(handle, model);
    const std::string file_before = read_file(path);
    // The handle and the model are held by reference, so the digest made on a failure shows the
    // present state; the snapshots are copies. Judging must come before the model is changed,
    // because the model supplies the names to ask for.
    return [this, injection, &handle, &model, path, before, file_before](
               const std::string &what, std::int32_t code, bool struck, std::int32_t expected,
               const std::vector<std::int32_t> &failure_codes = {DADOZ_NOMEM}) {
      return judge(
          what, injection, struck, code, expected, failure_codes,
          [&] { return digest(handle, model); }, before, path, file_before);
    };
  }

  // A list getter of a release or overlay handle under the injected
  // failure gives what the model says ("code=name,..."), save that a copy
  // that cannot be made gives a null array with 0.
  template <class Get>
  void check_list_getter(const std::string &call, const std::string &name,
                         const Injection &injection, const std::string &expected, const Get &get) {
    char **names = nullptr;
    std::uint16_t count = 0;
    // arm() stores its mark in the object, so a copy is armed and the caller's injection stays as
    // it was drawn.
    Injection armed = injection;
    armed.arm();
    const std::int32_t code = get(&names, &count);
    const bool struck = armed.disarm();
    const bool none = names == nullptr;
    const std::string got = std::to_string(code) + "=" + listed(names, count);
    log_.add(call + " " + name + injection.describe() + " -> " + got);
    // Only one outcome is excused: struck, code 0 and a null array. A struck call that does give
    // an array must give the full list, so a shortened one is still reported.
    if (!(struck && none && code == DADOZ_OK)) {
      EXPECT_EQ(got, expected) << where(call);
    }
  }

  // Another program adds `text` to the file.
  void touch(const fs::path &path, const std::string &text, bool &flag, const std::string &what) {
    // The texts added are comments or a section that no list names, so the file still means the
    // same to the model. Only the flag changes what is expected of the next save.
    write_file(path, read_file(path) + text);
    flag = true;
    log_.add(what + " file touched");
  }

  // What a save did: its code, whether the failure struck, and the file
  // before and after it.
  struct Saved {
    std::int32_t code = 0;
    bool struck = false;
    std::string file_before, file_after;
  };

  // Runs a save under the injection; the handle must not change.
  template <class Handle, class Model, class Save>
  Saved run_save(const std::string &call, const Injection &injection, Handle *handle,
                 const Model &model, const fs::path &path, const Save &save) {
    Saved saved;
    // The file and the handle are read before the failure is armed, and again after it is turned
    // off, so the test's own reads do not use up the counted operations.
    saved.file_before = read_file(path);
    const std::string before = digest(handle, model);
    Injection armed = injection;
    armed.arm();
    saved.code = save();
    saved.struck = armed.disarm();
    log_.add(call + injection.describe() + (saved.struck ? " (struck)" : "") + " -> " +
             std::to_string(saved.code));
    // Holds for every outcome, a successful save as well: normalising a location, for instance,
    // shows only after a reload and not in the handle that was saved.
    EXPECT_EQ(digest(handle, model), before) << where("a save changed the handle");
    saved.file_after = read_file(path);
    return saved;
  }

  // Judges a save's code: a code other than the model's must be one of
  // `failure_codes` given when the failure struck, and the file must then be
  // as it was; so too when the save was not to write. Gives true when the
  // save wrote.
  bool judge_save(const Saved &saved, std::int32_t expected, bool writes,
                  const std::vector<std::int32_t> &failure_codes) {
    const std::int32_t code = saved.code;
    const std::string &file_before = saved.file_before, &file_after = saved.file_after;
    if (code != expected) {
      // A wrong code is excused only when the failure struck and the code is among those it may
      // lead to; in every case the file must be as it was.
      const bool allowed = saved.struck && std::find(failure_codes.begin(), failure_codes.end(),
                                                     code) != failure_codes.end();
      EXPECT_TRUE(allowed) << where("save gave " + std::to_string(code) + ", the model says " +
                                    std::to_string(expected));
      EXPECT_EQ(file_after, file_before) << where("a failed save changed the file");
      return false;
    }
    // Two cases end here: the model expected a refusal and got it, or the save had nothing to
    // write and gave 0. Neither may touch the file, and neither gives a new saved state.
    if (code != DADOZ_OK || !writes) {
      EXPECT_EQ(file_after, file_before) << where("a save that wrote nothing changed the file");
      return false;
    }
    // Only now may the caller replace its saved model, which later reloads are compared with.
    return true;
  }

  // A product or registry file is written when the handle was changed; a
  // failed setter may or may not have marked it. The save then gives
  // `changed_code` when another program changed the file.
  template <class Model>
  bool judge_record_save(const Saved &saved, const Model &m, std::int32_t changed_code) {
    bool writes = m.modified;
    if (!m.modified && m.maybe_modified) {
      // Whether a failed setter marked the handle cannot be read through the getters, so it is
      // taken from the outcome: a changed file or an error means the save tried to write. If
      // neither is seen, the question stays open for the next save.
      writes = saved.file_after != saved.file_before || saved.code != DADOZ_OK;
    }
    std::int32_t expected = DADOZ_OK;
    if (writes) {
      // The order matters when both apply: a file changed by another program is reported before
      // any unwritable value is.
      if (m.changed_outside)
        expected = changed_code;
      else if (!m.writable())
        expected = DADOZ_UNWRITABLE_VALUE;
    }
    return judge_save(saved, expected, writes, {5, DADOZ_NOMEM, DADOZ_IO, DADOZ_FILE_STATUS});
  }

  // A release or overlay file is written when the save is forced, or when
  // the handle was changed and the file was not.
  template <class Model>
  bool judge_section_save(const Saved &saved, const Model &m, bool force) {
    // With a changed file an unforced save is expected to give 0 and write nothing, where the
    // record files give an error. An unwritable value matters only when the save is going to
    // write.
    const bool writes = force || (m.modified && !m.file_changed);
    return judge_save(saved, writes && !m.writable() ? DADOZ_UNWRITABLE_VALUE : DADOZ_OK, writes,
                      {DADOZ_NOMEM, DADOZ_PRODUCT_SAVE_FAILED});
  }

  // A second handle on the file a save wrote reads as the model of the file
  // says.
  template <class Handle, class Model>
  void check_reads_back(const Model &file, const std::string &what) {
    // The file is read through a handle of its own, so the one under test keeps its state and its
    // marks and the run goes on with it.
    Handle *again = nullptr;
    load(again);
    ASSERT_NE(again, nullptr) << where("the saved " + what + " does not load");
    EXPECT_EQ(digest(again, file), digest(file))
        << where("the saved " + what + " reads back otherwise");
    release_handle(again);
  }

  // Releases the handle and loads its file again under the injection; gives
  // whether the failure struck.
  template <class Handle>
  bool reopen(Handle *&handle, const std::string &call, const Injection &injection) {
    EXPECT_EQ(release_handle(handle), DADOZ_OK);
    // Set to null before the load so that a failed load cannot leave the released handle behind,
    // which the destructor would release a second time.
    handle = nullptr;
    Injection armed = injection;
    char *err = nullptr;
    // Only the load runs under the failure; the release above must succeed every time.
    armed.arm();
    load(handle, &err);
    const bool struck = armed.disarm();
    ekdxfm(err);
    log_.add(call + injection.describe() + (struck ? " (struck)" : "") +
             (handle == nullptr ? " -> null" : ""));
    return struck;
  }

  // A load that gave no handle must have been struck by the failure; the
  // file then loads without it.
  template <class Handle>
  void load_again(Handle *&handle, bool struck, const std::string &what) {
    // Without a strike a null handle is a fault of the load itself. With one, the file must still
    // be intact, which the second load shows by running with no failure armed.
    EXPECT_TRUE(struck) << where(what + " does not load");
    load(handle);
    // The assertion returns from this method only, so the callers test the handle once more before
    // they replace the model.
    ASSERT_NE(handle, nullptr) << where(what + " does not load");
  }

  // ---- products ----

  void product_step() {
    // Of 100 rolls 15 insert, 10 delete, 35 set, 10 get, 15 save, 7 reload and 8 touch the file.
    // Any draw added or moved here changes the whole sequence for every seed.
    const std::size_t what = random_.below(100);
    const Injection injection = choose_injection();
    const auto check = step_judge(injection, product_, products_, product_file());
    Injection armed = injection;
    char *err = nullptr;
    if (what < 15) {
      const std::string name = random_.pick(kProductNames);
      // Each of these is drawn in the order written, which keeps the sequence fixed. Drawn as
      // arguments of the call below, their order would be up to the compiler.
      const Text number = pick_number(), size = pick_number(), filename = pick_text(),
                 version = pick_text(), label = pick_text(), location = pick_text();
      armed.arm();
      const std::int32_t code = ekdxpi(product_, name.c_str(), arg(number), arg(filename),
                                       arg(version), arg(label), arg(location), arg(size), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const bool exists = products_.find_first(name) >= 0;
      // The failed call may have interned the new name or the parent "root" before it gave up, so
      // both spellings are marked as unsure.
      if (struck && code != DADOZ_OK) {
        products_.atoms.maybe(name);
        products_.atoms.maybe(std::string("root"));
      }
      if (check("ekdxpi " + name + " " + show(location), code, struck,
                exists ? DADOZ_PRODUCT_EXISTS : DADOZ_OK) &&
          !exists) {
        Product p;
        // The name is interned before the parent, in the order the model takes for the library,
        // and the held spelling may differ from the one given.
        p.name = products_.atoms.intern(name);
        p.number = read_number(number);
        p.parent = products_.atoms.intern("root");
        p.filename = filename.value_or("");
        p.version = version.value_or("");
        p.label = label.value_or("");
        // An insert brings the location into its normal form at once, unlike the setter.
        p.location = normalise_location(location.value_or(""));
        p.size = read_number(size);
        products_.products.push_back(p);
        products_.modified = true;
      }
    } else if (what < 25) {
      const std::string name = random_.pick(kProductNames);
      armed.arm();
      const std::int32_t code = ekdxpd(product_, name.c_str(), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const int i = products_.find_first(name);
      if (check("ekdxpd " + name, code, struck, i < 0 ? DADOZ_NOT_FOUND : DADOZ_OK) && i >= 0) {
        // Only the product goes; its name stays among the interned spellings and still decides how
        // a later insert of it is spelled.
        products_.products.erase(products_.products.begin() + i);
        products_.modified = true;
      }
    } else if (what < 60) {
      const ProductField &f = kProductFields[random_.below(std::size(kProductFields))];
      const std::string name = random_.pick(kProductNames);
      const std::string letters = f.letters;
      // A flag gets "true" in some spelling half of the time and any value text otherwise, which
      // must read back as FALSE. Numbers and parents have pools of their own, so that most of them
      // can be written.
      const Text text = letters == "i" || letters == "s" ? pick_number()
                        : letters == "p"                 ? random_.pick(kParents)
                        : letters.size() == 2 && random_.chance(50)
                            ? Text(random_.chance(50) ? "true" : "TRUE")
                            : pick_text();
      armed.arm();
      const std::int32_t code = f.set(product_, name.c_str(), arg(text), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const int i = products_.find_last(name);
      // A setter that failed may already have marked the handle as changed, and for a parent may
      // have interned the text. Only an unknown name rules this out.
      if (struck && code != DADOZ_OK && i >= 0) {
        products_.maybe_modified = true;
        if (letters == "p") products_.atoms.maybe(text);
      }
      if (check("ekdxps" + letters + " " + name + " " + show(text), code, struck,
                i < 0 ? DADOZ_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        product_set(products_.products[i], products_, letters, text);
        products_.modified = true;
      }
    } else if (what < 70) {
      // A getter or the listing, under the injected failure.
      const ProductField &f = kProductFields[random_.below(std::size(kProductFields))];
      const std::string name = random_.pick(kProductNames);
      char *out = nullptr;
      armed.arm();
      const std::int32_t code = f.get(product_, name.c_str(), &out, &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const std::string got = std::to_string(code) + "=" + take(out);
      log_.add("ekdxpg" + std::string(f.letters) + " " + name + injection.describe() + " -> " +
               got);
      // A getter may fail only with the code for want of memory, and only when the failure struck.
      // That it changed nothing is seen by the comparison after the step.
      if (!(struck && code == DADOZ_NOMEM)) {
        EXPECT_EQ(got, product_get(products_, f.letters, name)) << where("getter");
      }
    } else if (what < 85) {
      product_save(injection);
    } else if (what < 92) {
      product_reload(injection);
    } else {
      touch(product_file(), "# touched\n", products_.changed_outside, "product");
    }
  }

  void product_save(const Injection &injection) {
    const Saved saved = run_save("ekdxps", injection, product_, products_, product_file(),
                                 [this] { return ekdxps(product_); });
    if (!judge_record_save(saved, products_, DADOZ_PRODUCT_SAVE_FAILED)) return;
    // That the save wrote proves the handle is marked, even if the model only suspected it. The
    // mark outlives the save, so the next one is expected to write again.
    products_.modified = true;
    products_.maybe_modified = false;
    // What was written reads back as the model says.
    saved_products_ = products_.reloaded();
    check_reads_back<ekdx_product>(*saved_products_, "file");
  }

  // Changes not saved are lost here, in the handle and in the model alike. The saved model comes
  // with its flags down and no unsure names, as a newly loaded handle does.
  void product_reload(const Injection &injection) {
    const bool struck = reopen(product_, "ekdxpr+ekdxpl", injection);
    if (product_ == nullptr) load_again(product_, struck, "the product file");
    // The handle now holds what the file holds: what the model last saved.
    if (product_ != nullptr) products_ = saved_products_ ? *saved_products_ : initial_products();
  }

  // ---- registry ----

  void registry_step() {
    // Of 100 rolls 12 insert, 8 delete, 30 set a field, 12 set references, 8 read them, 15 save, 8
    // reload and 7 touch the file.
    const std::size_t what = random_.below(100);
    const Injection injection = choose_injection();
    const auto check = step_judge(injection, registry_handle_, registry_, registry_file());
    Injection armed = injection;
    char *err = nullptr;
    RegistryModel &m = registry_;
    if (what < 12) {
      const std::string name = random_.pick(kEntryNames);
      const Text number = pick_number(), size = pick_number(), filename = pick_text(),
                 version = pick_text(), label = pick_text(), date = random_.pick(kDates),
                 mode = random_.pick(kModes);
      const Text parent = random_.pick(kParents);
      armed.arm();
      const std::int32_t code =
          ekdxri(registry_handle_, name.c_str(), arg(number), arg(parent), arg(filename),
                 arg(version), arg(label), arg(size), arg(date), arg(mode), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const bool exists = m.find_first(name) >= 0;
      // The parent is given by the caller here, so it is the given text and not "root" that may
      // have been interned; a null parent is passed over by maybe().
      if (struck && code != DADOZ_OK) {
        m.atoms.maybe(name);
        m.atoms.maybe(parent);
      }
      if (check("ekdxri " + name + " parent " + show(parent) + " date " + show(date), code, struck,
                exists ? DADOZ_REGISTRY_EXISTS : DADOZ_OK) &&
          !exists) {
        Entry e;
        e.id = m.next_id++;
        e.name = m.atoms.intern(name);
        e.number = read_number(number);
        e.parent = parent ? std::optional<std::string>(m.atoms.intern(*parent)) : std::nullopt;
        e.filename = filename.value_or("");
        e.version = version.value_or("");
        e.label = label.value_or("");
        e.size = read_number(size);
        e.date_ok = date && (*date == "11/14/96 09:03:41 AM" || *date == "01/02/03 12:00:00 PM");
        // An inserted entry is hidden until a setter or a reload makes it visible.
        e.visible = false;
        e.open = false;
        // The insert maps the mode it is given: "0" and "1" are held as 0, "2" as 2, "4" as 1, and
        // "3", "x" or null leave it absent, for which the getter answers 1011.
        const std::optional<std::uint32_t> source = read_number(mode);
        if (!mode || lower(*mode) == "x" || !source)
          e.mode = std::nullopt;
        else if (*source <= 1)
          e.mode = 0;
        else if (*source == 2)
          e.mode = 2;
        else if (*source == 4)
          e.mode = 1;
        else
          e.mode = std::nullopt;
        m.entries.push_back(e);
        m.modified = true;
      }
    } else if (what < 20) {
      const std::string name = random_.pick(kEntryNames);
      armed.arm();
      const std::int32_t code = ekdxrd(registry_handle_, name.c_str(), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const int i = m.find_first(name);
      if (check("ekdxrd " + name, code, struck, i < 0 ? DADOZ_NOT_FOUND : DADOZ_OK) && i >= 0) {
        // Taken before the erase, after which index i means the next entry or none.
        const int id = m.entries[i].id;
        m.entries.erase(m.entries.begin() + i);
        for (Entry &e : m.entries) {
          // Removes the deleted entry from every list, repeats included. by_id() would otherwise
          // give null for the id left behind, and the digests read its result without a check.
          e.references.erase(std::remove(e.references.begin(), e.references.end(), id),
                             e.references.end());
        }
        m.modified = true;
      }
    } else if (what < 50) {
      const RegistryField &f = kRegistryFields[random_.below(std::size(kRegistryFields))];
      const std::string name = random_.pick(kEntryNames);
      const std::string letters = f.letters;
      const Text text = letters == "i" || letters == "s" || letters == "m" ? pick_number()
                        : letters == "p"                                   ? random_.pick(kParents)
                        : letters.size() == 2 && random_.chance(50)        ? Text("tRuE")
                                                                           : pick_text();
      armed.arm();
      const std::int32_t code = f.set(registry_handle_, name.c_str(), arg(text), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const int i = m.find_last(name);
      if (struck && code != DADOZ_OK && i >= 0) {
        m.maybe_modified = true;
        if (letters == "p") m.atoms.maybe(text);
      }
      if (check("ekdxrs" + letters + " " + name + " " + show(text), code, struck,
                i < 0 ? DADOZ_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        registry_set(m.entries[i], m, letters, text);
        m.modified = true;
      }
    } else if (what < 62) {
      const std::string name = random_.pick(kEntryNames);
      std::vector<std::string> given;
      const std::size_t count = random_.below(4);
      for (std::size_t k = 0; k < count; ++k) given.push_back(random_.pick(kEntryNames));
      std::vector<const char *> pointers;
      // The pointers are collected only when the vector of names is complete, since a growing
      // vector may move its strings and leave earlier pointers dangling.
      for (const std::string &g : given) pointers.push_back(g.c_str());
      // Now and then the array ends in a null pointer that is counted in its size. The model knows
      // only the real names, so the null must be ignored without an error. The log does not show
      // it.
      if (random_.chance(20)) pointers.push_back(nullptr);
      armed.arm();
      const std::int32_t code =
          ekdxrsr(registry_handle_, name.c_str(), static_cast<std::uint16_t>(pointers.size()),
                  pointers.data(), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const int i = m.find_last(name);
      if (check("ekdxrsr " + name + " [" + join(given) + "]", code, struck,
                i < 0 ? DADOZ_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        std::vector<int> held;
        for (const std::string &g : given) {
          const int target = m.find_last(g);
          // Each reference goes to the front, so the setter holds the list reversed: given Setup,
          // Alpha it reads back as Alpha, Setup. A list in the file keeps its order. Names of no
          // entry are dropped, and the call still succeeds.
          if (target >= 0) held.insert(held.begin(), m.entries[target].id);
        }
        m.entries[i].references = held;
        m.modified = true;
      }
    } else if (what < 70) {
      const std::string name = random_.pick(kEntryNames);
      char **names = nullptr;
      std::uint16_t count = 0;
      armed.arm();
      const std::int32_t code = ekdxrgr(registry_handle_, name.c_str(), &count, &names, &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const std::string got = std::to_string(code) + "=" + listed(names, count);
      log_.add("ekdxrgr " + name + injection.describe() + " -> " + got);
      const int i = m.find_last(name);
      std::string expected = i < 0 ? "6=" : "0=";
      // The empty vector stands in for an unknown name, so that entries is not indexed with -1.
      for (int id : i < 0 ? std::vector<int>{} : m.entries[i].references) {
        expected += m.by_id(id)->name + ",";
      }
      // Two codes are excused when the failure struck: the one for want of memory and the one for
      // an absent field.
      if (!(struck && (code == DADOZ_NOMEM || code == DADOZ_REGISTRY_FIELD_ABSENT))) {
        EXPECT_EQ(got, expected) << where("ekdxrgr");
      }
    } else if (what < 85) {
      registry_save(injection);
    } else if (what < 93) {
      registry_reload(injection);
    } else {
      touch(registry_file(), "# touched\n", m.changed_outside, "registry");
    }
  }

  void registry_save(const Injection &injection) {
    const Saved saved = run_save("ekdxrs", injection, registry_handle_, registry_, registry_file(),
                                 [this] { return ekdxrs(registry_handle_); });
    if (!judge_record_save(saved, registry_, DADOZ_FILE_CHANGED)) return;
    // As with products, a save that wrote shows the mark is set and leaves it set. A file changed
    // by another program is reported with a code of its own for the registry.
    registry_.modified = true;
    registry_.maybe_modified = false;
    saved_registry_ = registry_.reloaded();
    check_reads_back<ekdx_registry>(*saved_registry_, "registry");
  }

  void registry_reload(const Injection &injection) {
    const bool struck = reopen(registry_handle_, "ekdxrr+ekdxrl", injection);
    if (registry_handle_ == nullptr) load_again(registry_handle_, struck, "the registry");
    if (registry_handle_ != nullptr)
      registry_ = saved_registry_ ? *saved_registry_ : initial_registry();
  }

  // ---- release lists ----

  void release_step() {
    // Of 100 rolls 10 insert, 8 delete, 15 set a release field, 17 a package field, 12 a package
    // list, 10 read such a list, 16 save, 7 reload and 5 touch the file.
    const std::size_t what = random_.below(100);
    const Injection injection = choose_injection();
    const auto check = step_judge(injection, release_, releases_, release_file());
    Injection armed = injection;
    ReleaseModel &m = releases_;
    if (what < 10) {
      const std::string name = random_.pick(kReleaseNames);
      armed.arm();
      const std::int32_t code = ekdxli(release_, name.c_str());
      const bool struck = armed.disarm();
      if (check("ekdxli " + name, code, struck, DADOZ_OK,
                {DADOZ_RELEASE_NAME_NOMEM, DADOZ_RELEASE_NOMEM})) {
        // An insert takes any name, also one already held. The new release stands behind the older
        // one and is not reached by name until that one is deleted.
        m.releases.push_back({name, "", "", "", {}});
        m.modified = true;
      }
    } else if (what < 18) {
      const std::string name = random_.pick(kReleaseNames);
      armed.arm();
      const std::int32_t code = ekdxld(release_, name.c_str());
      const bool struck = armed.disarm();
      const int i = m.find_release(name);
      if (check("ekdxld " + name, code, struck, i < 0 ? DADOZ_RELEASE_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        // Each listed section gives back one count, so P2 of the first file, counted three times,
        // outlives the deletion of R1 with a count of 2. The counts must be returned before the
        // release and its list are erased.
        for (const std::string &s : m.releases[i].packages) m.drop_package(s);
        m.releases.erase(m.releases.begin() + i);
        m.modified = true;
      }
    } else if (what < 33) {
      const ReleaseField &f = kReleaseFields[random_.below(std::size(kReleaseFields))];
      const std::string name = random_.pick(kReleaseNames);
      const Text text = pick_text();
      armed.arm();
      const std::int32_t code = f.set(release_, name.c_str(), arg(text));
      const bool struck = armed.disarm();
      const int i = m.find_release(name);
      if (check("ekdxls" + std::string(f.letters) + " " + name + " " + show(text), code, struck,
                i < 0 ? DADOZ_RELEASE_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        // The field changes but the model's `modified` does not: an unforced save is not expected
        // to write because of this call. The package setters below behave alike.
        m.releases[i].*f.field = text.value_or("");
      }
    } else if (what < 50) {
      const PackageField &f = kPackageFields[random_.below(std::size(kPackageFields))];
      const std::string section = random_.pick(kSections);
      const Text text = pick_text();
      armed.arm();
      const std::int32_t code = f.set(release_, section.c_str(), arg(text));
      const bool struck = armed.disarm();
      const int i = m.find_package(section);
      if (check("ekdxlps" + std::string(f.letters) + " " + section + " " + show(text), code, struck,
                i < 0 ? DADOZ_PACKAGE_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        m.packages[i].*f.field = text.value_or("");
      }
    } else if (what < 62) {
      const std::string name = random_.pick(kReleaseNames);
      std::vector<std::string> sections;
      const std::size_t count = random_.below(4);
      for (std::size_t k = 0; k < count; ++k) sections.push_back(random_.pick(kSections));
      std::vector<const char *> pointers;
      for (const std::string &s : sections) pointers.push_back(s.c_str());
      armed.arm();
      const std::int32_t code = ekdxlsp(release_, name.c_str(), pointers.data(),
                                        static_cast<std::uint16_t>(pointers.size()));
      const bool struck = armed.disarm();
      const int i = m.find_release(name);
      if (check("ekdxlsp " + name + " [" + join(sections) + "]", code, struck,
                i < 0 ? DADOZ_PACKAGE_RELEASE_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        // A section not yet known is registered with its own name and otherwise empty fields; a
        // known one keeps its fields. The old list's counts are not returned, so after R1 changes
        // from P1, P2 to P9 the getters still answer for P1.
        std::vector<std::string> listed;
        for (const std::string &s : sections) {
          listed.push_back(m.add_package({s, s, "", "", "", "", "", "", ""}));
        }
        m.releases[i].packages = listed;
      }
    } else if (what < 72) {
      const std::string name = random_.pick(kReleaseNames);
      const int i = m.find_release(name);
      std::string expected = i < 0 ? "1020=" : "0=";
      for (const std::string &s : i < 0 ? std::vector<std::string>{} : m.releases[i].packages) {
        expected += m.packages[m.find_package(s)].name + ",";
      }
      check_list_getter("ekdxlgp", name, injection, expected,
                        [&](char ***names, std::uint16_t *count) {
                          return ekdxlgp(release_, name.c_str(), names, count);
                        });
    } else if (what < 88) {
      release_save(injection, random_.chance(50));
    } else if (what < 95) {
      release_reload(injection);
    } else {
      touch(release_file(), "\n[Touched]\nA=1\n", m.file_changed, "release");
    }
  }

  void release_save(const Injection &injection, bool force) {
    const Saved saved =
        run_save(std::string("ekdxls ") + (force ? "forced" : "unforced"), injection, release_,
                 releases_, release_file(), [&] { return ekdxls(release_, force ? 1 : 0); });
    if (!judge_section_save(saved, releases_, force)) return;
    // The file on disk is no longer the one this handle was loaded from, so until the next reload
    // an unforced save is expected to write nothing; only a forced one does.
    releases_.file_changed = true;
    saved_releases_ = releases_.reloaded();
    check_reads_back<ekdx_release>(*saved_releases_, "release file");
  }

  void release_reload(const Injection &injection) {
    const bool struck = reopen(release_, "ekdxlr+ekdxll", injection);
    ReleaseModel file = saved_releases_ ? *saved_releases_ : initial_releases();
    // A struck load may still give a handle whose package list is incomplete, and a forced save is
    // how the handle is asked about it. The question has a side effect: when the list is complete,
    // the save writes the file.
    if (release_ != nullptr && struck && ekdxls(release_, 1) == DADOZ_PARTIAL_LOAD) {
      // A package list cut short for want of memory: the handle says so.
      ekdxlr(release_);
      // Null sends the case into the branch for a failed load below, which loads the file again
      // with no failure armed.
      release_ = nullptr;
    }
    if (release_ == nullptr) {
      load_again(release_, struck, "the release file");
    } else if (struck) {
      // The forced save above wrote the file again as it was read.
      file.file_changed = true;
    }
    // The assertion in load_again() does not leave this method, so the handle may still be null
    // here.
    if (release_ != nullptr) releases_ = file;
  }

  // ---- overlays ----

  void overlay_step() {
    // Of 100 rolls 12 insert, 10 delete, 18 set a description, 18 set products, 10 read them, 18
    // save, 9 reload and 5 touch the file.
    const std::size_t what = random_.below(100);
    const Injection injection = choose_injection();
    const auto check = step_judge(injection, overlay_, overlays_, overlay_file());
    Injection armed = injection;
    OverlayModel &m = overlays_;
    if (what < 12) {
      const std::string name = random_.pick(kOverlayNames);
      armed.arm();
      const std::int32_t code = ekdxoi(overlay_, name.c_str());
      const bool struck = armed.disarm();
      if (check("ekdxoi " + name, code, struck, DADOZ_OK)) {
        // As with releases, a name already held is accepted, and lookups go on finding the older
        // overlay.
        m.overlays.push_back({name, "", {}});
        m.modified = true;
      }
    } else if (what < 22) {
      const std::string name = random_.pick(kOverlayNames);
      armed.arm();
      const std::int32_t code = ekdxod(overlay_, name.c_str());
      const bool struck = armed.disarm();
      const int i = m.find(name);
      if (check("ekdxod " + name, code, struck, i < 0 ? DADOZ_OVERLAY_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        m.overlays.erase(m.overlays.begin() + i);
        m.modified = true;
      }
    } else if (what < 40) {
      const std::string name = random_.pick(kOverlayNames);
      const Text text = pick_text();
      armed.arm();
      const std::int32_t code = ekdxosd(overlay_, name.c_str(), arg(text));
      const bool struck = armed.disarm();
      const int i = m.find(name);
      if (check("ekdxosd " + name + " " + show(text), code, struck,
                i < 0 ? DADOZ_OVERLAY_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        // A new description does not count as a change for an unforced save, whereas a new product
        // list does.
        m.overlays[i].description = text.value_or("");
      }
    } else if (what < 58) {
      const std::string name = random_.pick(kOverlayNames);
      std::vector<std::string> products;
      const std::size_t count = random_.below(4);
      for (std::size_t k = 0; k < count; ++k) products.push_back(random_.pick(kOverlayProducts));
      std::vector<const char *> pointers;
      for (const std::string &p : products) pointers.push_back(p.c_str());
      char *err = nullptr;
      armed.arm();
      const std::int32_t code = ekdxosm(overlay_, name.c_str(), pointers.data(),
                                        static_cast<std::uint16_t>(pointers.size()), &err);
      const bool struck = armed.disarm();
      ekdxfm(err);
      const int i = m.find(name);
      if (check("ekdxosm " + name + " [" + join(products) + "]", code, struck,
                i < 0 ? DADOZ_OVERLAY_NOT_FOUND : DADOZ_OK) &&
          i >= 0) {
        // Blank ends, empty texts and commas are held just as given; they matter only when the
        // overlay is to be written.
        m.overlays[i].products = products;
        m.modified = true;
      }
    } else if (what < 68) {
      const std::string name = random_.pick(kOverlayNames);
      const int i = m.find(name);
      std::string expected = i < 0 ? "121=" : "0=";
      for (const std::string &p : i < 0 ? std::vector<std::string>{} : m.overlays[i].products) {
        expected += p + ",";
      }
      check_list_getter("ekdxogm", name, injection, expected,
                        [&](char ***names, std::uint16_t *count) {
                          return ekdxogm(overlay_, name.c_str(), names, count);
                        });
    } else if (what < 86) {
      overlay_save(injection, random_.chance(50));
    } else if (what < 95) {
      overlay_reload(injection);
    } else {
      // The leading line end is needed, as the first overlay file ends without one and the comment
      // would otherwise join its last value.
      touch(overlay_file(), "\n;touched=1\n", m.file_changed, "overlay");
    }
  }

  void overlay_save(const Injection &injection, bool force) {
    const Saved saved =
        run_save(std::string("ekdxos ") + (force ? "forced" : "unforced"), injection, overlay_,
                 overlays_, overlay_file(), [&] { return ekdxos(overlay_, force ? 1 : 0); });
    if (!judge_section_save(saved, overlays_, force)) return;
    // From here on an unforced save writes nothing, even after new inserts, until a reload
    // replaces the model.
    overlays_.file_changed = true;
    saved_overlays_ = overlays_.reloaded();
    check_reads_back<ekdx_overlay>(*saved_overlays_, "overlay file");
  }

  void overlay_reload(const Injection &injection) {
    const bool struck = reopen(overlay_, "ekdxor+ekdxol", injection);
    if (overlay_ == nullptr) load_again(overlay_, struck, "the overlay file");
    if (overlay_ != nullptr) overlays_ = saved_overlays_ ? *saved_overlays_ : initial_overlays();
  }

  void compare_all() {
    // Both sides are folded with the same list, so a spelling that a failed call left open is not
    // reported, while every other difference still is. Releases and overlays are not interned in
    // their models and are compared as they are.
    EXPECT_EQ(products_.atoms.fold(digest(product_, products_)),
              products_.atoms.fold(digest(products_)))
        << where("products");
    EXPECT_EQ(registry_.atoms.fold(digest(registry_handle_, registry_)),
              registry_.atoms.fold(digest(registry_)))
        << where("registry");
    EXPECT_EQ(digest(release_, releases_), digest(releases_)) << where("releases");
    EXPECT_EQ(digest(overlay_, overlays_), digest(overlays_)) << where("overlays");
  }

  // Declared before the paths because they are built from it, and members are initialised in the
  // order of declaration.
  testing::TempDir dir_{"dadoz-model-"};
  // The paths in the library's form, made before any allocation is to fail.
  const std::string product_path_ = win(product_file());
  const std::string registry_dir_ = win(dir_.path());
  const std::string release_path_ = win(release_file());
  const std::string overlay_path_ = win(overlay_file());
  Random random_;
  Log log_;
  int step_ = 0;

  ekdx_product *product_ = nullptr;
  ekdx_registry *registry_handle_ = nullptr;
  ekdx_release *release_ = nullptr;
  ekdx_overlay *overlay_ = nullptr;

  ProductModel products_;
  RegistryModel registry_;
  ReleaseModel releases_;
  OverlayModel overlays_;
  // Empty until a save of that kind has written; until then a reload is compared with the
  // hand-written first state. A save that failed or wrote nothing leaves it alone, as the file did
  // not change either.
  std::optional<ProductModel> saved_products_;
  std::optional<RegistryModel> saved_registry_;
  std::optional<ReleaseModel> saved_releases_;
  std::optional<OverlayModel> saved_overlays_;
};

class ModelStressTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    // The user's profile and the system registry stay out of the counts of
    // file operations.
    environment_.set("DADOZ_PROFILE", "dadoz-no-such-profile.ini");
    environment_.set("DADOZ_REGISTRY", "dadoz-no-such-registry.reg");
    // The two variables are set before the library is started, and the fixture's guard object
    // holds them for the whole test.
    ASSERT_EQ(ekdxin(), DADOZ_OK);
  }
  void TearDown() override {
    // A test that stopped early may have left a failure armed, so both kinds are switched off
    // before the calls that shut the library down. The loop ends each start that is still counted.
    alloc_testing::fail_at(0);
    file_testing::reset();
    while (library_setup_count() != 0) ekdxds();
  }
  testing::EnvGuard environment_;
};

TEST_P(ModelStressTest, LibraryAgreesWithTheModel) {
  // A local object, so its handles are released at the end of the test body, before TearDown shuts
  // the library down.
  ModelStress run(GetParam());
  run.run(1500);
}

// Each seed is a test of its own, so one failing sequence does not stop the others and can be run
// alone. The number in the test's name is the position in this list: 0 stands for seed 1.
INSTANTIATE_TEST_SUITE_P(Seeds, ModelStressTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
}  // namespace dadoz
