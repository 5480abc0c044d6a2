// The registry-file commands (.rgs), through the ekdxr... functions. A
// registry is loaded by its place: DIR/VEZIDIZ/NAME.RGS is the registry NAME
// of the home DIR, DIR/CLIENTS/CLIENT.RGS the registry of a client.
#include <ctime>
#include <filesystem>
#include <iostream>
#include <set>

#include "cli.h"
#include "fields.h"
#include "products/date.h"
#include "scan.h"

namespace dadoz_cli {

namespace {

using Field = NamedField<ekdx_registry>;

const Field kFields[] = {
    {"number", "i", ekdxrgi, ekdxrsi, 'n'},      {"parent", "p", ekdxrgp, ekdxrsp, 'a'},
    {"filename", "f", ekdxrgf, ekdxrsf, 's'},    {"version", "v", ekdxrgv, ekdxrsv, 's'},
    {"label", "b", ekdxrgb, ekdxrsb, 's'},       {"size", "s", ekdxrgs, ekdxrss, 'n'},
    {"description", "c", ekdxrgc, ekdxrsc, 's'}, {"open", "st", ekdxrgst, ekdxrsst, 'b'},
    {"visible", "vs", ekdxrgvs, ekdxrsvs, 'b'},  {"mode", "m", ekdxrgm, ekdxrsm, 'n'},
};

using Handle = Owned<ekdx_registry, ekdxrr>;

// DIR/VEZIDIZ/NAME.RGS or DIR/CLIENTS/CLIENT.RGS.
bool place_of(const std::string &path, std::string *dir, std::string *name, std::string *client) {
  namespace fs = std::filesystem;
  const fs::path p(path);
  if (!equal_fold(p.extension().string(), ".rgs")) return false;
  const fs::path parent = p.parent_path();
  const std::string sub = upper(parent.filename().string());
  if (sub != "VEZIDIZ" && sub != "CLIENTS") return false;
  std::string d = parent.parent_path().string();
  *dir = d.empty() ? "." : d;
  if (sub == "VEZIDIZ") {
    *name = p.stem().string();
    client->clear();
  } else {
    *name = "CLIENT";
    *client = p.stem().string();
  }
  return true;
}

// The registry at `path`, loaded by its place; null when it is in no such
// place, or does not load (the library's text in *err).
ekdx_registry *open_at(const std::string &path, char **err) {
  std::string dir, name, client;
  if (!place_of(path, &dir, &name, &client)) return nullptr;
  return ekdxrl(dir.c_str(), name.c_str(), client.empty() ? nullptr : client.c_str(), err);
}

bool load(const std::string &path, Handle *out, int *exit_code) {
  std::string dir, name, client;
  if (!place_of(path, &dir, &name, &client)) {
    *exit_code = fail(kExitUsage, path +
                                      ": a registry file is DIR/VEZIDIZ/NAME.RGS or "
                                      "DIR/CLIENTS/CLIENT.RGS");
    return false;
  }
  char *err = nullptr;
  out->h = open_at(path, &err);
  if (out->h == nullptr) {
    *exit_code = load_failure(path, err);
    return false;
  }
  return true;
}

std::vector<std::string> references(ekdx_registry *h, const std::string &name, std::int32_t *code) {
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  *code = ekdxrgr(h, name.c_str(), &count, &names, &err);
  ekdxfm(err);
  return take_all(names, count);
}

// The references in the order given; ekdxrsr keeps them reversed.
int set_references(ekdx_registry *h, const std::string &name,
                   const std::vector<std::string> &refs) {
  std::vector<const char *> ptrs;
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) ptrs.push_back(it->c_str());
  char *err = nullptr;
  const std::int32_t code =
      ekdxrsr(h, name.c_str(), static_cast<std::uint16_t>(ptrs.size()), ptrs.data(), &err);
  return code == 0 ? kExitOk : library_failure("cannot set the references of " + name, code, err);
}

std::vector<std::string> entry_names(ekdx_registry *h) {
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  ekdxrln(h, &names, &count, &err);
  ekdxfm(err);
  return take_all(names, count);
}

int show(const Args &a) {
  Handle r;
  int rc = kExitOk;
  if (!load(a.pos[0], &r, &rc)) return rc;
  const ScanResult scan = scan_file(a.pos[0], "registry", 0);
  const std::vector<std::string> names = entry_names(r.h);
  std::cout << a.pos[0] << ": " << names.size() << " entr" << (names.size() == 1 ? "y" : "ies")
            << "\n\n";
  std::vector<std::vector<std::string>> rows = {
      {"#", "Entry", "Parent", "Version", "Size", "Installed", "Open", "Refers to", "Label"}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string &n = names[i];
    std::vector<std::string> row;
    for (const char *w :
         {"number", "name", "parent", "version", "size", "date", "open", "refs", "label"}) {
      const std::string word = w;
      if (word == "name") {
        row.push_back(n);
      } else if (word == "date") {
        // No getter gives the date; the record scanner reads it.
        row.push_back(i < scan.records.size() ? scan.records[i].values[7].text : "-");
      } else if (word == "refs") {
        std::int32_t code = 0;
        row.push_back(join(references(r.h, n, &code), ","));
      } else {
        row.push_back(shown_field(r.h, n, *field_named(kFields, w)));
      }
    }
    rows.push_back(row);
  }
  print_table(rows);
  return kExitOk;
}

int get(const Args &a) {
  if (a.pos.size() != 3) return usage_failure(registry_usage());
  Handle r;
  int rc = kExitOk;
  if (!load(a.pos[0], &r, &rc)) return rc;
  if (a.pos[2] == "references") {
    std::int32_t code = 0;
    const std::vector<std::string> refs = references(r.h, a.pos[1], &code);
    if (code != 0) return library_failure("no entry " + a.pos[1], code, nullptr);
    for (const std::string &s : refs) std::cout << s << "\n";
    return kExitOk;
  }
  const Field *f = field_named(kFields, a.pos[2]);
  if (f == nullptr) return fail(kExitUsage, "no registry field " + a.pos[2]);
  return print_field(r.h, a.pos[1], *f);
}

// The fields an entry has while loaded but the file does not hold: every
// entry reads back visible, and its mode comes from the registry's place.
bool not_stored(const Field &f) {
  return std::string(f.word) == "visible" || std::string(f.word) == "mode";
}

int set(const Args &a) {
  if (a.pos.size() < 4) return usage_failure(registry_usage());
  if (const Field *f = field_named(kFields, a.pos[2]); f != nullptr && not_stored(*f)) {
    return fail(kExitUsage, std::string(f->word) +
                                " is not stored in a registry file (every entry reads back "
                                "visible; the mode comes from the registry's place), so it "
                                "cannot be set");
  }
  Handle r;
  int rc = kExitOk;
  if (!load(a.pos[0], &r, &rc)) return rc;
  if (a.pos[2] == "references") {
    rc = set_references(r.h, a.pos[1], list_args(a, 3));
    return rc != kExitOk ? rc : saved(ekdxrs(r.h));
  }
  const Field *f = field_named(kFields, a.pos[2]);
  if (f == nullptr) return fail(kExitUsage, "no registry field " + a.pos[2]);
  if (a.pos.size() != 4) return usage_failure(registry_usage());
  rc = set_field(r.h, a.pos[1], *f, a.pos[3]);
  return rc != kExitOk ? rc : saved(ekdxrs(r.h));
}

std::string now_text() {
  const std::time_t t = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m/%d/%y %I:%M:%S %p", std::localtime(&t));
  return buf;
}

int insert(const Args &a) {
  if (a.pos.size() != 2 || !a.has("number")) return usage_failure(registry_usage());
  Handle r;
  int rc = kExitOk;
  if (!load(a.pos[0], &r, &rc)) return rc;
  const std::string &name = a.pos[1];
  char *err = nullptr;
  const std::int32_t code =
      ekdxri(r.h, name.c_str(), a.opt("number").c_str(), a.opt("parent", "root").c_str(),
             a.opt("filename").c_str(), a.opt("version").c_str(), a.opt("label").c_str(),
             a.opt("size", "0").c_str(), a.opt("date", now_text()).c_str(), "0", &err);
  if (code != 0) return library_failure("cannot insert " + name, code, err);
  rc = set_options(r.h, name, a, kFields, {"description", "open"});
  if (rc != kExitOk) return rc;
  if (a.has("references")) {
    rc = set_references(r.h, name, split_commas(a.opt("references")));
    if (rc != kExitOk) return rc;
  }
  return saved(ekdxrs(r.h));
}

int remove(const Args &a) {
  if (a.pos.size() != 2) return usage_failure(registry_usage());
  Handle r;
  int rc = kExitOk;
  if (!load(a.pos[0], &r, &rc)) return rc;
  char *err = nullptr;
  const std::int32_t code = ekdxrd(r.h, a.pos[1].c_str(), &err);
  if (code != 0) return library_failure("cannot delete " + a.pos[1], code, err);
  return saved(ekdxrs(r.h));
}

int export_json(const Args &a) {
  const std::string &path = a.pos[0];
  // The interface has no getter for the date of an entry; the record
  // scanner reads it, and the order of the entries.
  const ScanResult scan = scan_file(path, "registry", 0);
  int rc = scan_whole(path, scan, "is not wholly readable");
  if (rc != kExitOk) return rc;
  Handle r;
  if (!load(path, &r, &rc)) return rc;
  // The scanner takes any string as a date; the library stops at the first
  // entry whose date it cannot read and keeps only those before it.
  const std::size_t kept = entry_names(r.h).size();
  if (kept < scan.records.size()) {
    return fail(kExitNotWhole, path + " is not wholly readable (line " +
                                   std::to_string(scan.records[kept].values[7].line) +
                                   "); see dadoz check");
  }
  Json doc = Json::object();
  doc.add("kind", Json::of("registry"));
  Json &entries = doc.add("entries", Json::array());
  std::set<std::string> names;
  for (const ScanRecord &rec : scan.records) {
    const std::string &name = rec.values[1].text;
    if (!names.insert(upper(name)).second) return named_twice("entry " + name, "the last one");
    Json o = Json::object();
    o.add("name", Json::of(name));
    // Neither flag visible nor mode is stored in the file.
    rc = add_fields(r.h, name, kFields, DADOZ_REGISTRY_FIELD_ABSENT, {"visible", "mode"}, &o);
    if (rc != kExitOk) return rc;
    o.add("date", Json::of(rec.values[7].text));
    std::int32_t code = 0;
    Json refs = Json::array();
    for (const std::string &s : references(r.h, name, &code)) refs.push(Json::of(s));
    o.add("references", std::move(refs));
    entries.push(std::move(o));
  }
  return write_export(a, doc);
}

// The new file of an import as the library opens it, by a registry's place.
// It lies beside the file the target names; when the target is a link to a
// file in another directory, which need not be a registry's place, a link
// of a short hidden name in the target's own directory names it while the
// library reads and writes it.
class PlaceLink {
 public:
  PlaceLink(const std::string &target, const std::string &staged) {
    namespace fs = std::filesystem;
    if (fs::path(staged).parent_path() == fs::path(target).parent_path()) {
      path_ = staged;
      return;
    }
    std::error_code ec;
    const std::string link = unused_beside(target, fs::path(target).extension().string());
    fs::create_symlink(fs::absolute(staged, ec), link, ec);
    if (ec) return;
    path_ = link;
    link_ = true;
  }
  ~PlaceLink() {
    std::error_code ec;
    if (link_) std::filesystem::remove(path_, ec);
  }
  PlaceLink(const PlaceLink &) = delete;
  PlaceLink &operator=(const PlaceLink &) = delete;
  // Empty when no link could be made.
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  bool link_ = false;
};

// import, when the library keeps only the first `kept` entries of a file
// the scanner reads whole: the exit code after naming the entry it drops.
int dropped_entry(const std::string &json_path, const ScanResult &scan, std::size_t kept) {
  const ScanRecord &r = scan.records[kept];
  std::string why = "the library does not keep it, nor any entry after it";
  std::int64_t seconds = 0;
  if (!dadoz::date_parse(r.values[7].text.c_str(), &seconds))
    why = "a date MM/DD/YY hh:mm:ss AM expected, \"" + r.values[7].text + "\" found";
  return fail(kExitData, json_path + ": entry " + std::to_string(kept + 1) + " (" +
                             r.values[1].text + ") does not read back: " + why);
}

int import_json(const Args &a) {
  const std::string &json_path = a.pos[0];
  const std::string &target = a.pos[1];
  std::string dir, reg, client;
  if (!place_of(target, &dir, &reg, &client))
    return fail(kExitUsage, target +
                                ": a registry file is DIR/VEZIDIZ/NAME.RGS or "
                                "DIR/CLIENTS/CLIENT.RGS");
  Json doc;
  if (const int rc = read_json(json_path, &doc); rc != kExitOk) return rc;
  std::string error;
  const Json *list = array_member(doc, "entries");
  if (list == nullptr)
    return fail(kExitData, json_path + ": not a registry's JSON form (no \"entries\")");
  std::string seed = "\n";
  std::vector<std::pair<std::string, std::string>> wanted;  // name, version
  std::set<std::string> seen;                               // names, without regard to letter case
  std::vector<std::pair<std::string, std::vector<std::string>>> references_of;
  for (const Json &o : list->items) {
    std::string name, number, parent, filename, version, label, size, date, description;
    std::vector<std::string> refs;
    bool open = false;
    const bool ok =
        json_text(o, "name", &name, &error) && json_number(o, "number", &number, &error) &&
        json_text(o, "parent", &parent, &error) && json_text(o, "filename", &filename, &error) &&
        json_text(o, "version", &version, &error) && json_text(o, "label", &label, &error) &&
        json_number(o, "size", &size, &error) && json_text(o, "date", &date, &error) &&
        json_texts(o, "references", &refs, &error) &&
        json_text(o, "description", &description, &error) && json_bool(o, "open", &open, &error);
    if (!ok)
      return fail(kExitData,
                  json_path + ": entry " + std::to_string(wanted.size() + 1) + ": " + error);
    if (!seen.insert(upper(name)).second)
      return fail(kExitData, json_path + ": entry " + name + " is named twice");
    // Written as they stand, a blank or a comment in either would read
    // back as another entry, or as this one with other values.
    for (const std::string *s : {&name, &parent}) {
      if (!is_name(*s))
        return fail(kExitData, json_path + ": entry " + std::to_string(wanted.size() + 1) + ": " +
                                   not_a_name(*s));
    }
    for (const std::string *s : {&filename, &version, &label, &date, &description})
      if (!quotable(*s))
        return fail(kExitData,
                    json_path + ": entry " + name +
                        ": a text holding a double quote or a CR LF line end cannot be written");
    seed += number + " " + name + " " + parent + " \"" + filename + "\" \"" + version + "\" \"" +
            label + "\" " + size + " \"" + date + "\" [" + join(refs, ",") + "] \"" + description +
            "\" " + (open ? "true" : "false") + "\n";
    wanted.emplace_back(name, version);
    references_of.emplace_back(name, refs);
  }
  // A reference is kept only when it names an entry of the file (in any
  // letter case): reading drops the others, which would be lost unsaid.
  for (const auto &[name, refs] : references_of) {
    for (const std::string &ref : refs) {
      if (seen.count(upper(ref)) == 0)
        return fail(kExitData, json_path + ": entry " + name + ": the reference \"" + ref +
                                   "\" names no entry (reading the file would drop it)");
    }
  }
  Staged temp(target);
  if (const int rc = temp.write(seed); rc != kExitOk) return rc;
  const PlaceLink place(target, temp.path());
  if (place.path().empty()) return fail(kExitData, "cannot write beside " + target);
  {
    Handle r;
    char *err = nullptr;
    r.h = open_at(place.path(), &err);
    if (r.h == nullptr) return staged_load_failure(json_path, err);
    const ScanResult scan = scan_file(temp.path(), "registry", 0);
    if (scan.stopped) return not_read_back(json_path, "entry", scan);
    const std::size_t kept = entry_names(r.h).size();
    if (kept < wanted.size()) return dropped_entry(json_path, scan, kept);
    // Marks the handle changed, so that the save writes the table.
    for (const auto &w : wanted) {
      char *err = nullptr;
      const std::int32_t code = ekdxrsv(r.h, w.first.c_str(), w.second.c_str(), &err);
      if (code != 0) return library_failure("cannot set " + w.first, code, err);
    }
    const std::int32_t code = wanted.empty() ? 0 : ekdxrs(r.h);
    if (code != 0) return staged_save_failure(json_path, code);
  }
  return temp.commit();
}

int check(const Args &a) {
  return check_records(a, "registry");
}

}  // namespace

const char *registry_usage() {
  return "registry files (DIR/VEZIDIZ/NAME.RGS, or DIR/CLIENTS/CLIENT.RGS):\n"
         "  dadoz get FILE ENTRY FIELD\n"
         "  dadoz set FILE ENTRY FIELD VALUE\n"
         "  dadoz set FILE ENTRY references NAME1,NAME2...\n"
         "  dadoz insert FILE ENTRY --number N [--parent NAME] [--size N] [--filename T]\n"
         "               [--version T] [--label T] [--date \"MM/DD/YY hh:mm:ss AM\"]\n"
         "               [--description T] [--open TRUE|FALSE] [--references NAME1,NAME2]\n"
         "  dadoz delete FILE ENTRY\n"
         "  FIELD: number, parent, filename, version, label, size, description, open,\n"
         "         references (or the letters i p f v b s c st); get also takes visible\n"
         "         and mode (vs m), which the file does not hold\n";
}

const Kind *registry_kind() {
  static const Kind k{"registry",
                      show,
                      get,
                      set,
                      insert,
                      remove,
                      export_json,
                      import_json,
                      check,
                      "number parent size filename version label date description open "
                      "references",
                      ""};
  return &k;
}

// Where check asks the library how much of a registry it keeps.
long registry_loaded_count(const std::string &path) {
  Handle r;
  int rc = 0;
  std::string dir, name, client;
  if (!place_of(path, &dir, &name, &client)) return -2;
  char *err = nullptr;
  r.h = ekdxrl(dir.c_str(), name.c_str(), client.empty() ? nullptr : client.c_str(), &err);
  ekdxfm(err);
  (void)rc;
  if (r.h == nullptr) return -1;
  return static_cast<long>(entry_names(r.h).size());
}

}  // namespace dadoz_cli
