// Shared parts of the dadoz tool: the parsed command line, exit codes, and
// helpers around the library's C interface (texts it hands out, error texts).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dadoz.h"
#include "json.h"

namespace dadoz_cli {

// Exit codes (docs/cli.md lists them).
inline constexpr int kExitOk = 0;
inline constexpr int kExitLibrary = 1;      // the library refused; its text and code shown
inline constexpr int kExitUsage = 2;        // bad command line
inline constexpr int kExitNotWhole = 3;     // check: the file is not wholly read
inline constexpr int kExitData = 4;         // a file of the tool's own cannot be read or
                                            // written, or the JSON does not fit
inline constexpr int kExitUnavailable = 5;  // this kind has no such command in this build

struct Args {
  std::string command;
  std::vector<std::string> pos;              // positional arguments after the command
  std::map<std::string, std::string> named;  // --name value
  std::string kind;                          // "products", "map", "registry", "releases",
                                             // "overlays"
  std::int32_t platform = DADOZ_PLATFORM_NT;
  bool json = false;
  std::string output;  // export: -o FILE
  bool has(const std::string &k) const { return named.count(k) != 0; }
  std::string opt(const std::string &k, const std::string &d = "") const {
    auto it = named.find(k);
    return it == named.end() ? d : it->second;
  }
};

// A handle the library gave, released with `Release` on every path.
template <class H, auto Release>
struct Owned {
  H *h = nullptr;
  Owned() = default;
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  ~Owned() {
    if (h != nullptr) Release(h);
  }
};

// Texts from the library: a copy, then the library's block freed.
std::string take(char *text);
std::vector<std::string> take_all(char **names, std::uint16_t count);

// Prints "dadoz: WHAT: TEXT (code N)" to standard error, frees `err`, and
// gives kExitLibrary.
int library_failure(const std::string &what, std::int32_t code, char *err);
// A load that gave no handle: prints "dadoz: cannot load PATH" with the
// library's text, or with `without_text` where the library gives none;
// kExitLibrary.
int load_failure(const std::string &path, char *err, const char *without_text = nullptr);
// For the save functions, which give no text: the tool's own words for the code.
int save_failure(std::int32_t code);
// A save's return code as an exit code: kExitOk, or save_failure(code).
int saved(std::int32_t code);
// import, when the file staged from the JSON `json_path` does not load
// (`err`: the library's text; `without_text` where it gives none), or its
// save refuses a value (1040): kExitData after saying so of the JSON, not of
// the staged file the user never named. Other save codes as save_failure.
int staged_load_failure(const std::string &json_path, char *err,
                        const char *without_text = nullptr);
int staged_save_failure(const std::string &json_path, std::int32_t code);
// A name of the record files: a letter or "_", then letters, digits and "_";
// not one of the words if, else, while, mark, true, false (any letter case).
bool is_name(const std::string &s);
// import, for a text of the JSON that must be a name: "\"TEXT\" is not a
// name (...)", saying what a name is.
std::string not_a_name(const std::string &s);
// Prints "dadoz: TEXT" to standard error and gives `code`.
int fail(int code, const std::string &text);
// Prints "dadoz: usage: " and the forms of a kind's commands; kExitUsage.
int usage_failure(const char *usage);

bool read_text(const std::string &path, std::string *out);
bool write_text(const std::string &path, const std::string &text);

// The new file of an import: written beside its target under a short hidden
// name not yet in use (".~N" with the target's extension), put in the target's place by
// commit(), and removed if it never is, so that a failed import leaves the
// target as it was and nothing beside it.
class Staged {
 public:
  explicit Staged(const std::string &target);
  ~Staged();
  Staged(const Staged &) = delete;
  Staged &operator=(const Staged &) = delete;

  const std::string &path() const { return path_; }
  // Writes `text` as the new file: kExitOk, or kExitData after saying why not.
  int write(const std::string &text);
  // Puts the new file in place of the target: kExitOk, or kExitData after
  // saying why not.
  int commit();

 private:
  std::string target_;
  std::string file_;  // the file the target names, its links followed
  std::string path_;
  bool committed_ = false;
};

// A short hidden path not yet in use (".~N" with `extension`) in the
// directory of `file`.
std::string unused_beside(const std::string &file, const std::string &extension);

bool equal_fold(const std::string &a, const std::string &b);
std::string upper(std::string s);
// "1,2" -> {"1","2"}, empty items dropped.
std::vector<std::string> split_commas(const std::string &s);
// The comma-separated lists a command line gives from a.pos[from] on, as one
// list ("set FILE ITEM FIELD A,B C" gives A, B, C).
std::vector<std::string> list_args(const Args &a, std::size_t from);
std::string join(const std::vector<std::string> &items, const char *sep);
// "1 release", "3 releases".
std::string counted(std::size_t n, const std::string &noun);
// Pads to `width` characters.
std::string pad(const std::string &s, std::size_t width);
// Prints rows as columns separated by two spaces; the first row is the title.
void print_table(const std::vector<std::vector<std::string>> &rows);

// Reads and parses the JSON file of an import: kExitOk, or kExitData after
// saying why not.
int read_json(const std::string &path, Json *doc);
// The member `key` of an object when it is an array; null otherwise.
const Json *array_member(const Json &o, const std::string &key);
// JSON helpers for import: a member of a kind, or an error message.
bool json_text(const Json &o, const std::string &key, std::string *out, std::string *error);
bool json_bool(const Json &o, const std::string &key, bool *out, std::string *error);
// A number member: its decimal text; false with a message unless it is a
// whole number from 0 to 4294967295.
bool json_number(const Json &o, const std::string &key, std::string *out, std::string *error);
bool json_texts(const Json &o, const std::string &key, std::vector<std::string> *out,
                std::string *error);
// export, for an item whose name came before (in any letter case): the exit
// code after saying that the interface reaches only one of the two
// (`reached`: "the first", "the last one").
int named_twice(const std::string &item, const char *reached);
// Writes an output file of the tool's own (export -o, msg compile): kExitOk,
// or kExitData after saying why not. A regular file, or a new one, is written
// beside its place and put there whole (a failed write leaves it as it was);
// anything else (a device, a pipe) is written as it stands.
int write_output(const std::string &path, const std::string &text);
// Writes an export's JSON form to standard output, or to `-o OUT`.
int write_export(const Args &a, const Json &doc);
// A text the record files (products, maps, registries) can hold as a
// string: no double quote in it, and no carriage return before a line feed
// (the reader drops that one). Line feeds and other carriage returns read
// back as written.
bool quotable(const std::string &s);
// A whole decimal text of a number getter, as a JSON number (null when absent).
Json number_json(const std::string &text, bool present);

// One command of one kind.
using Command = int (*)(const Args &);

struct Kind {
  const char *name;
  Command show, get, set, insert, remove, export_json, import_json, check;
  // The --NAME options (blank-separated names) that insert takes, and that
  // get and set take; the command line refuses any other.
  const char *insert_options;
  const char *field_options;
};

const Kind *products_kind();
const Kind *maps_kind();
const Kind *releases_kind();
const Kind *overlays_kind();
const Kind *registry_kind();

// The help of each kind's get/set/insert/delete forms.
const char *products_usage();
const char *maps_usage();
const char *releases_usage();
const char *overlays_usage();
const char *registry_usage();

// How many entries the library keeps of a registry file; -1 when it does not
// load it, -2 when the file is not where a registry lives.
long registry_loaded_count(const std::string &path);

// check for the value-syntax kinds (products, maps, registries).
int check_records(const Args &args, const std::string &kind);

}  // namespace dadoz_cli
