// The release-list and overlay commands, through the ekdxl... and ekdxo...
// functions. These files are section-and-key text; a change is saved with a
// forced save, since their field setters do not mark the handle changed.
#include <iostream>
#include <set>

#include "cli.h"
#include "platform/profile.h"

namespace dadoz_cli {

namespace {

// ---- release lists ----

using Releases = Owned<ekdx_release, ekdxlr>;

// Opens the list at `path` into `out`. A null handle from ekdxll is the sole sign of failure
// looked at here; the library's `err` text then goes to load_failure. `exit_code` is written on
// failure alone, so callers set it to kExitOk beforehand and return it when this gives false.
bool load_releases(const std::string &path, Releases *out, int *exit_code) {
  char *err = nullptr;
  out->h = ekdxll(path.c_str(), &err);
  if (out->h == nullptr) {
    *exit_code = load_failure(path, err, "its [General] FORMAT_VERSION is not 1.0.0.0.0");
    return false;
  }
  return true;
}

using RGet = std::int32_t (*)(ekdx_release *, const char *, char **);
using RSet = std::int32_t (*)(ekdx_release *, const char *, const char *);

// One text field of a release or package: the word the user types and the library's getter and
// setter for it. Release and package functions share these signatures, which lets get, set and
// insert work from a table instead of a branch per field. The name argument is a release name for
// one table and a section name for the other.
struct RField {
  const char *word;
  RGet get;
  RSet set;
  const char *key;  // the key in the file
};

// The words serve twice: as FIELD in get and set, and as option names in releases_insert, which
// asks a.has(f.word). Renaming one changes both, and the usage text and the option string in
// releases_kind must follow.
const RField kReleaseFields[] = {{"description", ekdxlgd, ekdxlsd, "DESCRIPTION"},
                                 {"version", ekdxlgv, ekdxlsv, "VERSION"},
                                 {"part-number", ekdxlgpn, ekdxlspn, "PART_NUMBER"}};
// releases_json makes its member names from these words, with '-' turned into '_', so each word
// must have its counterpart in kPackageKeys: "os-version" there is "os_version". A field added
// here without a key there would be exported but not imported.
const RField kPackageFields[] = {{"version", ekdxlpgv, ekdxlpsv, "VERSION"},
                                 {"description", ekdxlpgd, ekdxlpsd, "DESCRIPTION"},
                                 {"os", ekdxlpgo, ekdxlpso, "OS"},
                                 {"os-version", ekdxlpgov, ekdxlpsov, "OS_VERSION"},
                                 {"long-name", ekdxlpgl, ekdxlpsl, "LONG_NAME"},
                                 {"medium", ekdxlpgm, ekdxlpsm, "MEDIA"}};

// Finds a field by its exact word, letter case included, or gives null, which callers must test
// before using the result. The array size is deduced, so tables of different lengths both fit. The
// pointer leads into the constant table and stays valid.
template <std::size_t N>
const RField *rfield(const RField (&fields)[N], const std::string &w) {
  for (const RField &f : fields) {
    if (w == f.word) return &f;
  }
  return nullptr;
}

// Calls one getter and turns its text into a string through take. The library's code goes to
// `code`, for the caller to test where the name comes from the user; the listing commands pass
// names found in the file and do not look at it.
std::string rget(ekdx_release *h, RGet g, const std::string &name, std::int32_t *code) {
  char *text = nullptr;
  *code = g(h, name.c_str(), &text);
  return take(text);
}

// The names as the library lists them, in its order. The result of ekdxlgl is not looked at:
// `names` and `count` start as null and zero, and that is what take_all gets if the call leaves
// them alone.
std::vector<std::string> release_names(ekdx_release *h) {
  char **names = nullptr;
  std::uint16_t count = 0;
  ekdxlgl(h, &names, &count);
  return take_all(names, count);
}

// The interface lists a release's packages by their NAME values only; their
// section names, by which the package functions find them, are the
// release's PACKAGES list, read here with the library's own profile reader
// (the one its loader uses).
std::vector<std::string> package_sections(const std::string &path, const std::string &release) {
  // This reads the file on disk, not the handle, so `path` must be the file the handle was loaded
  // from, and a change made through the handle shows here only after a save.
  std::optional<std::string> v = dadoz::profile_value(path.c_str(), release.c_str(), "PACKAGES");
  return split_commas(v ? *v : "");
}

// One value straight from the file, for keys that have no getter. A missing key and an empty value
// both come back as an empty text, so a caller cannot tell them apart.
std::string profile(const std::string &path, const std::string &section, const char *key) {
  std::optional<std::string> v = dadoz::profile_value(path.c_str(), section.c_str(), key);
  return v ? *v : "";
}

// A release's packages, by their section names.
std::int32_t set_packages(ekdx_release *h, const std::string &release,
                          const std::vector<std::string> &sections) {
  // The pointers borrow from `sections`, which must stay unchanged until the call returns. The
  // count parameter is 16 bits wide, so a list may hold at most 65535 names.
  std::vector<const char *> ptrs;
  for (const std::string &s : sections) ptrs.push_back(s.c_str());
  return ekdxlsp(h, release.c_str(), ptrs.data(), static_cast<std::uint16_t>(ptrs.size()));
}

// Prints two tables: the releases, then each package section once with the releases that use it.
// The first loop fills `sections` while it builds the release rows, so it has to finish before the
// second table starts.
int releases_show(const Args &a) {
  Releases r;
  int rc = kExitOk;
  if (!load_releases(a.pos[0], &r, &rc)) return rc;
  const std::vector<std::string> names = release_names(r.h);
  std::cout << a.pos[0] << ": " << counted(names.size(), "release") << "\n\n";
  std::vector<std::vector<std::string>> rows = {
      {"Release", "Version", "Part number", "Packages", "Description"}};
  std::vector<std::string> sections;
  for (const std::string &n : names) {
    std::int32_t code = 0;
    const std::vector<std::string> s = package_sections(a.pos[0], n);
    // Section names are gathered without regard to letter case, in the spelling met first. If
    // release A lists "p1" and release B lists "P1,p2", `sections` ends as p1, p2, and the second
    // table shows p1 as used by A,B.
    for (const std::string &x : s) {
      bool seen = false;
      for (const std::string &y : sections) seen = seen || equal_fold(x, y);
      if (!seen) sections.push_back(x);
    }
    rows.push_back({n, rget(r.h, ekdxlgv, n, &code), rget(r.h, ekdxlgpn, n, &code), join(s, ","),
                    rget(r.h, ekdxlgd, n, &code)});
  }
  print_table(rows);
  std::cout << "\n";
  std::vector<std::vector<std::string>> prows = {
      {"Package", "Used by", "Version", "OS", "OS version", "Medium", "Long name"}};
  for (const std::string &s : sections) {
    std::int32_t code = 0;
    std::vector<std::string> users;
    for (const std::string &n : names) {
      for (const std::string &x : package_sections(a.pos[0], n)) {
        if (equal_fold(x, s)) {
          users.push_back(n);
          // One match is enough: without the break, a release that lists the same section twice
          // would appear twice under "Used by".
          break;
        }
      }
    }
    prows.push_back({s, join(users, ","), rget(r.h, ekdxlpgv, s, &code),
                     rget(r.h, ekdxlpgo, s, &code), rget(r.h, ekdxlpgov, s, &code),
                     rget(r.h, ekdxlpgm, s, &code), rget(r.h, ekdxlpgl, s, &code)});
  }
  print_table(prows);
  return kExitOk;
}

// Reads one field in either of two forms. With --package the section name is the option's value,
// so the positions are FILE FIELD (two); otherwise they are FILE RELEASE FIELD (three). The count
// is checked before any position past the first is used.
int releases_get(const Args &a) {
  const bool package = a.has("package");
  if (a.pos.size() != (package ? 2u : 3u)) return usage_failure(releases_usage());
  Releases r;
  int rc = kExitOk;
  if (!load_releases(a.pos[0], &r, &rc)) return rc;
  std::int32_t code = 0;
  if (package) {
    const RField *f = rfield(kPackageFields, a.pos[1]);
    if (f == nullptr) return fail(kExitUsage, "no package field " + a.pos[1]);
    const std::string v = rget(r.h, f->get, a.opt("package"), &code);
    // The code is tested before anything is printed, so an unknown name gives an error and not an
    // empty line that would look like an empty value.
    if (code != 0) return library_failure("no package " + a.opt("package"), code, nullptr);
    std::cout << v << "\n";
    return kExitOk;
  }
  // "packages" is a list and has no entry in kReleaseFields, so it must be handled before the
  // table lookup, which would refuse it as an unknown field. It prints what ekdxlgp gives, one per
  // line; those are NAME values, while set takes section names.
  if (a.pos[2] == "packages") {
    char **names = nullptr;
    std::uint16_t count = 0;
    code = ekdxlgp(r.h, a.pos[1].c_str(), &names, &count);
    if (code != 0) return library_failure("no release " + a.pos[1], code, nullptr);
    for (const std::string &n : take_all(names, count)) std::cout << n << "\n";
    return kExitOk;
  }
  const RField *f = rfield(kReleaseFields, a.pos[2]);
  if (f == nullptr) return fail(kExitUsage, "no release field " + a.pos[2]);
  const std::string v = rget(r.h, f->get, a.pos[1], &code);
  if (code != 0) return library_failure("no release " + a.pos[1], code, nullptr);
  std::cout << v << "\n";
  return kExitOk;
}

// Changes one field and saves. The first check sets only a lower bound on the positions, since
// "packages" may take several values; the single-valued fields check for the exact count later,
// once the field is known. A mistyped field is thus reported as such even when there are too many
// arguments.
int releases_set(const Args &a) {
  const bool package = a.has("package");
  if (a.pos.size() < (package ? 3u : 4u)) return usage_failure(releases_usage());
  Releases r;
  int rc = kExitOk;
  if (!load_releases(a.pos[0], &r, &rc)) return rc;
  std::int32_t code = 0;
  if (package) {
    const RField *f = rfield(kPackageFields, a.pos[1]);
    if (f == nullptr) return fail(kExitUsage, "no package field " + a.pos[1]);
    if (a.pos.size() != 3) return usage_failure(releases_usage());
    // The setter works on the loaded handle. The file is written by the forced save below, which
    // is reached only with a zero code.
    code = f->set(r.h, a.opt("package").c_str(), a.pos[2].c_str());
    if (code != 0) return library_failure("cannot set " + std::string(f->word), code, nullptr);
    return saved(ekdxls(r.h, 1));
  }
  if (a.pos[2] == "packages") {
    // The list starts at position 3, after FILE, RELEASE and the word "packages". It replaces the
    // release's package list as a whole, by section names.
    code = set_packages(r.h, a.pos[1], list_args(a, 3));
    if (code != 0) return library_failure("cannot set the packages of " + a.pos[1], code, nullptr);
    return saved(ekdxls(r.h, 1));
  }
  const RField *f = rfield(kReleaseFields, a.pos[2]);
  if (f == nullptr) return fail(kExitUsage, "no release field " + a.pos[2]);
  if (a.pos.size() != 4) return usage_failure(releases_usage());
  code = f->set(r.h, a.pos[1].c_str(), a.pos[3].c_str());
  if (code != 0) return library_failure("cannot set " + std::string(f->word), code, nullptr);
  return saved(ekdxls(r.h, 1));
}

// insert, for a name that an item of the file has already (in any letter
// case): the exit code after saying so; kExitOk when none has it.
int already_there(const char *item, const std::string &name,
                  const std::vector<std::string> &names) {
  // The message gives both spellings, the one asked for and the one in the file, since they may
  // differ in letter case.
  for (const std::string &n : names) {
    if (equal_fold(n, name))
      return fail(kExitLibrary, std::string("cannot insert ") + name + ": there is a " + item +
                                    " " + n + " already");
  }
  return kExitOk;
}

// Adds a release, sets the fields given as options, and saves once at the end. A setter that fails
// returns before the save, so a half-filled release is not written.
int releases_insert(const Args &a) {
  if (a.pos.size() != 2) return usage_failure(releases_usage());
  Releases r;
  int rc = kExitOk;
  if (!load_releases(a.pos[0], &r, &rc)) return rc;
  // The library appends a second release of a name already there; the
  // setters below would then change the first, and the file would hold two
  // sections the reader takes for one.
  if (const int twice = already_there("release", a.pos[1], release_names(r.h)); twice != kExitOk)
    return twice;
  std::int32_t code = ekdxli(r.h, a.pos[1].c_str());
  if (code != 0) return library_failure("cannot insert " + a.pos[1], code, nullptr);
  // An option that was not given is skipped, not set to an empty text, so the field stays as
  // ekdxli made it. An option given with an empty value does reach the setter.
  for (const RField &f : kReleaseFields) {
    if (!a.has(f.word)) continue;
    code = f.set(r.h, a.pos[1].c_str(), a.opt(f.word).c_str());
    if (code != 0) return library_failure("cannot set " + std::string(f.word), code, nullptr);
  }
  if (a.has("packages")) {
    code = set_packages(r.h, a.pos[1], split_commas(a.opt("packages")));
    if (code != 0) return library_failure("cannot set the packages", code, nullptr);
  }
  return saved(ekdxls(r.h, 1));
}

// Deletes from the loaded handle first; the forced save runs only if the library found and removed
// the name, so an error leaves the file unwritten.
int releases_delete(const Args &a) {
  if (a.pos.size() != 2) return usage_failure(releases_usage());
  Releases r;
  int rc = kExitOk;
  if (!load_releases(a.pos[0], &r, &rc)) return rc;
  const std::int32_t code = ekdxld(r.h, a.pos[1].c_str());
  if (code != 0) return library_failure("cannot delete " + a.pos[1], code, nullptr);
  return saved(ekdxls(r.h, 1));
}

// The JSON form of the release list loaded from `path` as `h`: kExitOk, or
// the exit code after saying why not.
int releases_json(const std::string &path, ekdx_release *h, Json *out) {
  // Values come from two places: the getters on `h`, and the file itself for what has no getter.
  // Both must show the same state, so `path` has to be the file `h` was loaded from, with no
  // unsaved change in the handle.
  Json doc = Json::object();
  doc.add("kind", Json::of("releases"));
  // No getter gives the format version; the load accepted it, so it is
  // 1.0.0.0.0 in some letter case, kept as written.
  doc.add("format_version", Json::of(profile(path, "General", "FORMAT_VERSION")));
  // The reference points into doc's vector of members, and the next doc.add may move that vector's
  // storage. All releases must therefore be pushed before "packages" is added below, and
  // `releases` must not be used after that.
  Json &releases = doc.add("releases", Json::array());
  std::vector<std::string> order;
  std::set<std::string> seen_release;
  for (const std::string &n : release_names(h)) {
    // The getters find a release by its name, so two of one name could not be told apart here. The
    // upper-case form is the set's key, which makes "Core" and "CORE" count as the same name.
    if (!seen_release.insert(upper(n)).second) return named_twice("release " + n, "the first");
    Json o = Json::object();
    o.add("name", Json::of(n));
    std::int32_t code = 0;
    o.add("version", Json::of(rget(h, ekdxlgv, n, &code)));
    o.add("description", Json::of(rget(h, ekdxlgd, n, &code)));
    o.add("part_number", Json::of(rget(h, ekdxlgpn, n, &code)));
    Json list = Json::array();
    // The release keeps its list as written, with its own spelling and repeats, while `order`
    // takes each section once, in the spelling met first. The import's read-back check relies on
    // that spelling.
    for (const std::string &s : package_sections(path, n)) {
      list.push(Json::of(s));
      bool seen = false;
      for (const std::string &x : order) seen = seen || equal_fold(x, s);
      if (!seen) order.push_back(s);
    }
    o.add("packages", std::move(list));
    releases.push(std::move(o));
  }
  Json &packages = doc.add("packages", Json::array());
  for (const std::string &s : order) {
    Json p = Json::object();
    p.add("section", Json::of(s));
    // The NAME and PART_NUMBER of a package have no getter by section name.
    p.add("name", Json::of(profile(path, s, "NAME")));
    std::int32_t code = 0;
    // Turns the words into member names: "os-version" becomes "os_version" and "long-name" becomes
    // "long_name", while "medium" stays as it is. The getter codes are not looked at.
    for (const RField &f : kPackageFields) {
      std::string key = f.word;
      for (char &c : key) c = c == '-' ? '_' : c;
      p.add(key, Json::of(rget(h, f.get, s, &code)));
    }
    p.add("part_number", Json::of(profile(path, s, "PART_NUMBER")));
    packages.push(std::move(p));
  }
  *out = std::move(doc);
  // `out` is assigned only at the end, so a refused duplicate name leaves the caller's value
  // untouched.
  return kExitOk;
}

int releases_export(const Args &a) {
  const std::string &path = a.pos[0];
  Releases r;
  int rc = kExitOk;
  if (!load_releases(path, &r, &rc)) return rc;
  Json doc;
  // The whole document is built before write_export is called, so a list that cannot be exported
  // produces no partial output.
  if (rc = releases_json(path, r.h, &doc); rc != kExitOk) return rc;
  return write_export(a, doc);
}

// A line end inside a value would break the section text that releases_import builds: a
// description of "x", a line end and "[Other]" would open a new section there. Either of the two
// line-end characters counts.
bool one_line(const std::string &s) {
  return s.find_first_of("\n\r") == std::string::npos;
}

// The text members `keys` of `o`, in that order; false with a message when
// one is not a string.
bool json_text_row(const Json &o, std::initializer_list<const char *> keys,
                   std::vector<std::string> *out, std::string *error) {
  // The result is positional: the text for keys[i] lands at index i, which the callers use by
  // number. On failure it holds the texts read so far and an entry for the failing key, so it is
  // not to be used.
  out->clear();
  for (const char *k : keys) {
    out->emplace_back();
    if (!json_text(o, k, &out->back(), error)) return false;
  }
  return true;
}

// The order fixes the indexes used in releases_import: 0 is the name, 1 the version, 2 the
// description, 3 the part number. A reordering here would put values under the wrong keys when the
// text is built.
constexpr std::initializer_list<const char *> kReleaseKeys = {"name", "version", "description",
                                                              "part_number"};
// Index 0 is the section name, and indexes 1 to 8 run in step with file_keys in releases_import,
// where entry i - 1 is the file's key for entry i here. Change the two lists together.
constexpr std::initializer_list<const char *> kPackageKeys = {
    "section",    "name",      "version", "description", "os",
    "os_version", "long_name", "medium",  "part_number"};

// The first text of `want` (the JSON's, under `keys`) that `got` (the saved
// file's JSON form) does not hold as given; empty when all read back.
std::string first_changed(const std::vector<std::string> &want, const Json &got,
                          std::initializer_list<const char *> keys) {
  // `i` walks `want` in step with `keys`, so `want` needs at least one text per key, as
  // json_text_row leaves it. With a description of "Blue " that the file gives back as "Blue", the
  // result is: "description" "Blue " reads back as "Blue".
  std::size_t i = 0;
  for (const char *k : keys) {
    const Json *v = got.get(k);
    // A missing member compares like an empty text, so it counts as a change only where the JSON
    // gave something.
    const std::string back = v != nullptr ? v->text : "";
    if (back != want[i])
      return "\"" + std::string(k) + "\" \"" + want[i] + "\" reads back as \"" + back + "\"";
    ++i;
  }
  return "";
}

// A value a section file holds as written: on one line, without a blank at
// either end, and not in quotes (the reader takes them off).
bool section_value(const std::string &s) {
  // This test comes before the one for an empty text only by choice of order; an empty value
  // passes, since a key may stand with nothing after it.
  if (s.find_first_of("\r\n") != std::string::npos) return false;
  if (s.empty()) return true;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  if (blank(s.front()) || blank(s.back())) return false;
  // Both ends must be the same quote mark and there must be two of them: "a" in double quotes is
  // refused, while a lone quote mark, or one at the start only, passes.
  return !(s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front());
}

// An item of a comma-separated list.
bool list_item(const std::string &s) {
  // Looks at emptiness and commas alone. A comma would split the item: a name "A,B" joined into a
  // list would read back as two names. Blanks, quotes and line ends are left to section_value or
  // one_line, which callers test along with it.
  return !s.empty() && s.find(',') == std::string::npos;
}

// Both texts continue a message the caller has begun with the name of the item or value, so they
// carry no subject and no final stop. Keep them in step with the tests in section_value and
// list_item.
const char kNotSectionValue[] =
    "cannot hold a line end, begin or end with a blank, or stand in quotes";
const char kNotListItem[] =
    "a list item cannot be empty, hold a comma or a line end, begin or end with a blank, or "
    "stand in quotes";

// Builds a release list from its JSON form in four stages: check the JSON, write it as section
// text to a staged file, have the library load and save that, then read the result back and
// compare. The commit is the last statement, so any refusal on the way returns without it.
int releases_import(const Args &a) {
  const std::string &json_path = a.pos[0];
  const std::string &target = a.pos[1];
  Json doc;
  if (const int rc = read_json(json_path, &doc); rc != kExitOk) return rc;
  std::string error;
  const Json *releases = array_member(doc, "releases");
  const Json *packages = array_member(doc, "packages");
  std::string format;
  if (releases == nullptr || packages == nullptr ||
      !json_text(doc, "format_version", &format, &error))
    return fail(kExitData, json_path + ": not a release list's JSON form");
  const auto refuse = [&](const std::string &why) {
    return fail(kExitData, json_path + ": " + why);
  };

  // One release as the JSON gives it, kept for three uses: the checks between releases and
  // packages, the section text, and the comparison with the saved file.
  struct Wanted {
    std::vector<std::string> texts;  // kReleaseKeys
    std::vector<std::string> packages;
  };
  // The order of the JSON is kept, as it becomes the order of the RELEASE list and the read-back
  // loop pairs releases by position.
  std::vector<Wanted> wanted;
  std::vector<std::vector<std::string>> wanted_packages;  // kPackageKeys
  std::set<std::string> seen;  // release names, without regard to letter case
  for (const Json &o : releases->items) {
    Wanted w;
    if (!json_text_row(o, kReleaseKeys, &w.texts, &error) ||
        !json_texts(o, "packages", &w.packages, &error))
      return refuse("release: " + error);
    for (const std::string &s : w.texts)
      if (!one_line(s)) return refuse("a value holds a line end");
    // The names are joined with commas into the RELEASE key, so an empty name or one with a comma
    // would change how many releases the file holds.
    if (!list_item(w.texts[0]))
      return refuse("release \"" + w.texts[0] +
                    "\": a release name cannot be empty or hold a comma");
    if (!seen.insert(upper(w.texts[0])).second)
      return refuse("release " + w.texts[0] + " is named twice");
    // Section names are joined into the PACKAGES key the same way, so they follow the same rules.
    for (const std::string &s : w.packages) {
      if (!one_line(s) || !list_item(s))
        return refuse("release " + w.texts[0] + ": package \"" + s +
                      "\": a section name cannot be empty or hold a comma or a line end");
    }
    wanted.push_back(std::move(w));
  }
  for (const Json &p : packages->items) {
    std::vector<std::string> v;
    if (!json_text_row(p, kPackageKeys, &v, &error)) return refuse("package: " + error);
    for (const std::string &s : v)
      if (!one_line(s)) return refuse("a value holds a line end");
    // Two packages whose sections differ only in letter case count as one, as they do in the
    // export and in the matching below.
    for (const auto &q : wanted_packages) {
      if (equal_fold(q[0], v[0])) return refuse("package " + v[0] + " is given twice");
    }
    // Every release has been read by now, so a package can be checked against all their lists at
    // once.
    bool listed = false;
    for (const Wanted &w : wanted) {
      for (const std::string &s : w.packages) listed = listed || equal_fold(s, v[0]);
    }
    // The library keeps only the packages a release lists.
    if (!listed) return refuse("package " + v[0] + " is listed by no release");
    wanted_packages.push_back(std::move(v));
  }
  // The other direction of the check above: each section a release lists must be described under
  // "packages". After both loops, the sections listed and the sections given are the same set,
  // letter case aside.
  for (const Wanted &w : wanted) {
    for (const std::string &s : w.packages) {
      bool given = false;
      for (const auto &q : wanted_packages) given = given || equal_fold(q[0], s);
      if (!given)
        return refuse("package " + s + " of release " + w.texts[0] + " is not in \"packages\"");
    }
  }

  // The file as the library reads it; it then writes it in its own form.
  std::vector<std::string> names;
  // Collected apart because the [General] section comes first and needs the names of all releases,
  // which are known only after the loop.
  std::string sections_text;
  // A release with the texts R1, 1.0, Demo, P-7 and packages a and b becomes a section [R1] with
  // DESCRIPTION=Demo, VERSION=1.0, PART_NUMBER=P-7 and PACKAGES=a,b. The description is texts[2]
  // and the version texts[1]: the file order differs from kReleaseKeys.
  for (const Wanted &w : wanted) {
    names.push_back(w.texts[0]);
    sections_text += "\n[" + w.texts[0] + "]\nDESCRIPTION=" + w.texts[2] +
                     "\nVERSION=" + w.texts[1] + "\nPART_NUMBER=" + w.texts[3] +
                     "\nPACKAGES=" + join(w.packages, ",") + "\n";
  }
  std::string seed = "[General]\nFORMAT_VERSION=" + format + "\nRELEASE=" + join(names, ",") +
                     "\n" + sections_text;
  // The file's keys for kPackageKeys without its first entry, the section name, which becomes the
  // heading. Note that "medium" in the JSON is MEDIA in the file.
  const char *file_keys[] = {"NAME",       "VERSION",   "DESCRIPTION", "OS",
                             "OS_VERSION", "LONG_NAME", "MEDIA",       "PART_NUMBER"};
  for (const auto &v : wanted_packages) {
    seed += "\n[" + v[0] + "]\n";
    // i = 1 writes NAME from v[1], i = 7 writes MEDIA from v[7], and i = 8 writes PART_NUMBER from
    // v[8].
    for (int i = 1; i < 9; ++i) seed += std::string(file_keys[i - 1]) + "=" + v[i] + "\n";
  }
  Staged temp(target);
  if (const int rc = temp.write(seed); rc != kExitOk) return rc;
  {
    // This handle has its own block so that it ends before the saved file is loaded a second time.
    Releases r;
    char *err = nullptr;
    // Loaded directly and not through load_releases, so that a failure is told of the JSON file
    // the user named and not of the staged one.
    r.h = ekdxll(temp.path().c_str(), &err);
    if (r.h == nullptr)
      return staged_load_failure(json_path, err, "its \"format_version\" is not 1.0.0.0.0");
    // The comparison further down goes by position, which makes sense only if the library sees as
    // many releases as the JSON gives.
    if (release_names(r.h).size() != names.size()) {
      return refuse("the release names do not read back (a name empty or holding a comma?)");
    }
    const std::int32_t code = ekdxls(r.h, 1);
    if (code != 0) return staged_save_failure(json_path, code);
  }
  // What the saved file reads back as must be what the JSON gives: the
  // reader takes the blanks off the ends of a value.
  {
    // A fresh load, so that the comparison sees what was written and not what the first handle
    // held in memory.
    Releases r;
    int rc = kExitOk;
    if (!load_releases(temp.path(), &r, &rc)) return rc;
    Json back;
    // The same conversion that export uses gives the read-back form, so what passes here is also
    // what an export of the new file would give.
    if (rc = releases_json(temp.path(), r.h, &back); rc != kExitOk) return rc;
    if (const Json *f = back.get("format_version"); f == nullptr || f->text != format)
      return refuse("\"format_version\" \"" + format + "\" does not read back as given");
    const Json *got = back.get("releases");
    // Relies on the releases standing in the file in the order of the RELEASE key, which was
    // written from `wanted`.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const Json &o = got->items[i];
      std::string changed = first_changed(wanted[i].texts, o, kReleaseKeys);
      std::vector<std::string> list;
      json_texts(o, "packages", &list, &error);
      // The lists must agree exactly, in order, spelling and repeats. This is stricter than the
      // matching of packages above, which ignores letter case.
      if (changed.empty() && list != wanted[i].packages) changed = "its packages do not read back";
      if (!changed.empty())
        return refuse("release " + wanted[i].texts[0] + ": " + changed +
                      " (a value cannot begin or end with a blank)");
    }
    // releases_json always adds "packages" and gives each entry a "section", so neither lookup
    // needs a null test.
    for (const Json &p : back.get("packages")->items) {
      const Json *section = p.get("section");
      // Each entry is copied because its section name is changed for the comparison. If a release
      // lists "Core" and the JSON's package says "CORE", the file gives back "Core"; with v[0] set
      // to that, only the other eight texts can differ.
      for (std::vector<std::string> v : wanted_packages) {
        if (!equal_fold(v[0], section->text)) continue;
        // The section is spelled as the releases first name it.
        v[0] = section->text;
        const std::string changed = first_changed(v, p, kPackageKeys);
        if (!changed.empty())
          return refuse("package " + v[0] + ": " + changed +
                        " (a value cannot begin or end with a blank)");
      }
    }
  }
  // Both handles are out of scope here, and every text has read back as given.
  return temp.commit();
}

// ---- overlays ----

using Overlays = Owned<ekdx_overlay, ekdxor>;

// The counterpart of load_releases: false means `exit_code` holds what to return, and on success
// it is left alone.
bool load_overlays(const std::string &path, Overlays *out, int *exit_code) {
  char *err = nullptr;
  out->h = ekdxol(path.c_str(), &err);
  if (out->h == nullptr) {
    *exit_code = load_failure(path, err);
    return false;
  }
  return true;
}

// As in release_names, a call that writes nothing leaves null and zero for take_all.
std::vector<std::string> overlay_names(ekdx_overlay *h) {
  char **names = nullptr;
  std::uint16_t count = 0;
  ekdxogl(h, &names, &count);
  return take_all(names, count);
}

// The products of one overlay. The code tells an unknown overlay from one that has no products;
// get tests it, while show and export, whose names come from the file, do not.
std::vector<std::string> overlay_products(ekdx_overlay *h, const std::string &name,
                                          std::int32_t *code) {
  char **names = nullptr;
  std::uint16_t count = 0;
  *code = ekdxogm(h, name.c_str(), &names, &count);
  return take_all(names, count);
}

int overlays_show(const Args &a) {
  Overlays o;
  int rc = kExitOk;
  if (!load_overlays(a.pos[0], &o, &rc)) return rc;
  const std::vector<std::string> names = overlay_names(o.h);
  std::cout << a.pos[0] << ": " << counted(names.size(), "overlay") << "\n\n";
  std::vector<std::vector<std::string>> rows = {{"Overlay", "Products", "Description"}};
  // The code of ekdxogd is not looked at, as the names were just listed by the same handle; `d` is
  // reset to null for each overlay, so no text carries over from the one before.
  for (const std::string &n : names) {
    std::int32_t code = 0;
    char *d = nullptr;
    ekdxogd(o.h, n.c_str(), &d);
    rows.push_back({n, join(overlay_products(o.h, n, &code), ","), take(d)});
  }
  print_table(rows);
  return kExitOk;
}

int overlays_get(const Args &a) {
  if (a.pos.size() != 3) return usage_failure(overlays_usage());
  Overlays o;
  int rc = kExitOk;
  if (!load_overlays(a.pos[0], &o, &rc)) return rc;
  std::int32_t code = 0;
  // As with a release's packages, the list form prints one item per line and is handled apart from
  // the single text.
  if (a.pos[2] == "products") {
    const std::vector<std::string> p = overlay_products(o.h, a.pos[1], &code);
    if (code != 0) return library_failure("no overlay " + a.pos[1], code, nullptr);
    for (const std::string &s : p) std::cout << s << "\n";
    return kExitOk;
  }
  // Checked before the library is asked, so a wrong field name is a usage error even when the
  // overlay does not exist either.
  if (a.pos[2] != "description") return fail(kExitUsage, "no overlay field " + a.pos[2]);
  char *d = nullptr;
  code = ekdxogd(o.h, a.pos[1].c_str(), &d);
  if (code != 0) return library_failure("no overlay " + a.pos[1], code, nullptr);
  std::cout << take(d) << "\n";
  return kExitOk;
}

// Unlike set_packages, this returns an exit code and not the library's code: the library gives a
// message of its own here, which library_failure must receive on the spot. Callers pass a failure
// on without reporting it again. The pointers borrow from `p` for the length of the call.
int set_products(ekdx_overlay *h, const std::string &name, const std::vector<std::string> &p) {
  std::vector<const char *> ptrs;
  for (const std::string &s : p) ptrs.push_back(s.c_str());
  char *err = nullptr;
  const std::int32_t code =
      ekdxosm(h, name.c_str(), ptrs.data(), static_cast<std::uint16_t>(ptrs.size()), &err);
  if (code != 0) return library_failure("cannot set the products of " + name, code, err);
  return kExitOk;
}

int overlays_set(const Args &a) {
  // A VALUE is needed for the products too (an empty one, "", clears them):
  // a command that left it out would otherwise drop them all.
  if (a.pos.size() < 4) return usage_failure(overlays_usage());
  Overlays o;
  int rc = kExitOk;
  if (!load_overlays(a.pos[0], &o, &rc)) return rc;
  if (a.pos[2] == "products") {
    // The save runs only if the products were accepted; otherwise the exit code from set_products
    // is returned as it is.
    rc = set_products(o.h, a.pos[1], list_args(a, 3));
    return rc != kExitOk ? rc : saved(ekdxos(o.h, 1));
  }
  if (a.pos[2] != "description") return fail(kExitUsage, "no overlay field " + a.pos[2]);
  // The exact count is asked for here and not at the top, since products may come as several
  // arguments. A description of several words must be quoted to arrive as one.
  if (a.pos.size() != 4) return usage_failure(overlays_usage());
  const std::int32_t code = ekdxosd(o.h, a.pos[1].c_str(), a.pos[3].c_str());
  if (code != 0) return library_failure("cannot set the description", code, nullptr);
  return saved(ekdxos(o.h, 1));
}

int overlays_insert(const Args &a) {
  if (a.pos.size() != 2) return usage_failure(overlays_usage());
  Overlays o;
  int rc = kExitOk;
  if (!load_overlays(a.pos[0], &o, &rc)) return rc;
  if (const int twice = already_there("overlay", a.pos[1], overlay_names(o.h)); twice != kExitOk)
    return twice;
  // The overlay must exist before its description and products can be set, as both setters find it
  // by name. The single save at the end means that a failure in between writes nothing.
  std::int32_t code = ekdxoi(o.h, a.pos[1].c_str());
  if (code != 0) return library_failure("cannot insert " + a.pos[1], code, nullptr);
  if (a.has("description")) {
    code = ekdxosd(o.h, a.pos[1].c_str(), a.opt("description").c_str());
    if (code != 0) return library_failure("cannot set the description", code, nullptr);
  }
  if (a.has("products")) {
    rc = set_products(o.h, a.pos[1], split_commas(a.opt("products")));
    if (rc != kExitOk) return rc;
  }
  return saved(ekdxos(o.h, 1));
}

// Works like releases_delete: remove from the handle, then save only on a zero code.
int overlays_delete(const Args &a) {
  if (a.pos.size() != 2) return usage_failure(overlays_usage());
  Overlays o;
  int rc = kExitOk;
  if (!load_overlays(a.pos[0], &o, &rc)) return rc;
  const std::int32_t code = ekdxod(o.h, a.pos[1].c_str());
  if (code != 0) return library_failure("cannot delete " + a.pos[1], code, nullptr);
  return saved(ekdxos(o.h, 1));
}

int overlays_export(const Args &a) {
  Overlays o;
  int rc = kExitOk;
  if (!load_overlays(a.pos[0], &o, &rc)) return rc;
  Json doc = Json::object();
  doc.add("kind", Json::of("overlays"));
  // `list` points into doc's members, so no further member may be added to `doc` while it is in
  // use.
  Json &list = doc.add("overlays", Json::array());
  std::set<std::string> seen;
  for (const std::string &n : overlay_names(o.h)) {
    // Names that differ only in letter case are refused, as the lookups that follow go by name.
    if (!seen.insert(upper(n)).second) return named_twice("overlay " + n, "the first");
    Json x = Json::object();
    x.add("name", Json::of(n));
    char *d = nullptr;
    ekdxogd(o.h, n.c_str(), &d);
    x.add("description", Json::of(take(d)));
    std::int32_t code = 0;
    Json p = Json::array();
    for (const std::string &s : overlay_products(o.h, n, &code)) p.push(Json::of(s));
    x.add("products", std::move(p));
    list.push(std::move(x));
  }
  return write_export(a, doc);
}

// Overlays are built wholly through the interface: an empty file, then an
// insert, a description and a product list per overlay, and a save.
int overlays_import(const Args &a) {
  const std::string &json_path = a.pos[0];
  const std::string &target = a.pos[1];
  Json doc;
  if (const int rc = read_json(json_path, &doc); rc != kExitOk) return rc;
  std::string error;
  const Json *list = array_member(doc, "overlays");
  if (list == nullptr)
    return fail(kExitData, json_path + ": not an overlay file's JSON form (no \"overlays\")");
  Staged temp(target);
  // Just enough for the library to load a file with no overlays; the loop below then adds them one
  // by one.
  if (const int rc = temp.write("[Overlays]\nNames="); rc != kExitOk) return rc;
  {
    // The handle is confined to this block and is gone before the commit.
    Overlays o;
    char *err = nullptr;
    // Called directly, as in releases_import, so that a failure names the JSON file.
    o.h = ekdxol(temp.path().c_str(), &err);
    if (o.h == nullptr) return staged_load_failure(json_path, err);
    std::set<std::string> seen;
    for (const Json &x : list->items) {
      std::string name, description;
      std::vector<std::string> products;
      if (!json_text(x, "name", &name, &error) ||
          !json_text(x, "description", &description, &error) ||
          !json_texts(x, "products", &products, &error)) {
        return fail(kExitData, json_path + ": overlay: " + error);
      }
      if (!seen.insert(upper(name)).second)
        return fail(kExitData, json_path + ": overlay " + name + " is named twice");
      // What the save refuses (1040), said of the value.
      if (!section_value(name) || !list_item(name))
        return fail(kExitData, json_path + ": overlay \"" + name + "\": " + kNotListItem);
      // An empty description passes, while an empty name or product does not, as those are items
      // of a list.
      if (!section_value(description))
        return fail(kExitData,
                    json_path + ": overlay " + name + ": the description " + kNotSectionValue);
      // All values of an overlay are checked before it is inserted, so the message can name the
      // exact product at fault.
      for (const std::string &p : products) {
        if (!section_value(p) || !list_item(p))
          return fail(kExitData,
                      json_path + ": overlay " + name + ": product \"" + p + "\": " + kNotListItem);
      }
      // Each step runs only if the one before gave 0, so `code` ends as the first failure.
      std::int32_t code = ekdxoi(o.h, name.c_str());
      if (code == 0) code = ekdxosd(o.h, name.c_str(), description.c_str());
      // set_products has already reported its failure, so -1 stands for "told already": the test
      // below then returns kExitLibrary without a second message.
      if (code == 0) code = set_products(o.h, name, products) == kExitOk ? 0 : -1;
      if (code != 0) {
        return code < 0 ? kExitLibrary
                        : library_failure("cannot add overlay " + name, code, nullptr);
      }
    }
    // One save for all overlays, after the loop; an error in any of them returns before it.
    const std::int32_t code = ekdxos(o.h, 1);
    if (code != 0) return staged_save_failure(json_path, code);
  }
  return temp.commit();
}

// Whether the file has the section (with a key in it: an empty one reads as missing).
bool has_section(const std::string &path, const std::string &section) {
  return !dadoz::profile_keys(path.c_str(), section.c_str()).empty();
}

// check's last line, and its exit code.
int section_verdict(const std::string &path, int missing, const std::string &items) {
  // `missing` is a count, but only whether it is zero matters here; the details were printed by
  // the caller.
  std::cout << path << ": " << (missing ? "read, with missing sections: " : "whole file read: ")
            << items << "\n";
  return missing ? kExitNotWhole : kExitOk;
}

// Section files have no positions; check says whether the library loads
// the file and what it finds missing.
int releases_check(const Args &a) {
  Releases r;
  int rc = kExitOk;
  // Any load failure ends as kExitNotWhole, whatever code load_releases chose, so check answers
  // with the same code for a file that cannot be loaded and one with missing sections.
  if (!load_releases(a.pos[0], &r, &rc)) return kExitNotWhole;
  const std::vector<std::string> names = release_names(r.h);
  int missing = 0;
  for (const std::string &n : names) {
    if (!has_section(a.pos[0], n)) {
      std::cout << a.pos[0] << ": release " << n << " has no section [" << n
                << "]; it reads with empty fields\n";
      ++missing;
    }
    // Goes release by release, so a missing section that two releases list is reported and counted
    // twice, once under each.
    for (const std::string &s : package_sections(a.pos[0], n)) {
      if (!has_section(a.pos[0], s)) {
        std::cout << a.pos[0] << ": package " << s << " of release " << n
                  << " has no section; it reads with empty fields\n";
        ++missing;
      }
    }
  }
  return section_verdict(a.pos[0], missing, counted(names.size(), "release"));
}

int overlays_check(const Args &a) {
  Overlays o;
  int rc = kExitOk;
  if (!load_overlays(a.pos[0], &o, &rc)) return kExitNotWhole;
  const std::vector<std::string> names = overlay_names(o.h);
  int missing = 0;
  // Products are plain names without sections of their own, so the overlay's section is all there
  // is to look for.
  for (const std::string &n : names) {
    if (!has_section(a.pos[0], n)) {
      std::cout << a.pos[0] << ": overlay " << n << " has no section [" << n
                << "]; it reads with an empty description and no products\n";
      ++missing;
    }
  }
  return section_verdict(a.pos[0], missing, counted(names.size(), "overlay"));
}

}  // namespace

// Shown when the number of arguments is wrong. The forms must agree with the counts tested in get,
// set, insert and delete, and the FIELD words with the two field tables.
const char *releases_usage() {
  return "release lists ([General] section):\n"
         "  dadoz get FILE RELEASE FIELD          FIELD: description, version, part-number,\n"
         "                                        packages (their NAME values)\n"
         "  dadoz set FILE RELEASE FIELD VALUE    packages: section names, comma-separated\n"
         "  dadoz get FILE --package SECTION FIELD\n"
         "  dadoz set FILE --package SECTION FIELD VALUE\n"
         "                FIELD: version, description, os, os-version, long-name, medium\n"
         "  dadoz insert FILE RELEASE [--description T] [--version T] [--part-number T]\n"
         "               [--packages S1,S2]\n"
         "  dadoz delete FILE RELEASE\n";
}

// The words "description" and "products" are compared literally in overlays_get and overlays_set,
// so a change here needs one there.
const char *overlays_usage() {
  return "overlay files ([Overlays] section):\n"
         "  dadoz get FILE OVERLAY description|products\n"
         "  dadoz set FILE OVERLAY description TEXT\n"
         "  dadoz set FILE OVERLAY products P1,P2...\n"
         "  dadoz insert FILE OVERLAY [--description T] [--products P1,P2]\n"
         "  dadoz delete FILE OVERLAY\n";
}

// The entries are matched to Kind's members by position, and the eight handlers share one
// signature, so two swapped by mistake would still compile. The first option string holds what
// releases_insert reads, the last the option that get and set read. The object is static, so the
// pointer stays valid after the return.
const Kind *releases_kind() {
  static const Kind k{"releases",      releases_show,
                      releases_get,    releases_set,
                      releases_insert, releases_delete,
                      releases_export, releases_import,
                      releases_check,  "description version part-number packages",
                      "package"};
  return &k;
}

// Same layout as releases_kind. "description products" are the options overlays_insert looks for
// and must follow any change there; overlays_get and overlays_set read no option.
const Kind *overlays_kind() {
  static const Kind k{"overlays",
                      overlays_show,
                      overlays_get,
                      overlays_set,
                      overlays_insert,
                      overlays_delete,
                      overlays_export,
                      overlays_import,
                      overlays_check,
                      "description products",
                      ""};
  return &k;
}

}  // namespace dadoz_cli
