// The map-file commands (.map), through the ekdxm... functions.
#include <iostream>
#include <set>

#include "cli.h"
#include "fields.h"
#include "scan.h"

namespace dadoz_cli {

namespace {

using Field = FieldOf<
    std::int32_t (*)(ekdx_map *, const char *, const char *, std::uint16_t, char **, char **),
    std::int32_t (*)(ekdx_map *, const char *, const char *, std::uint16_t, const char *, char **)>;

// Each row gives the word, the one-letter short form, getter, setter and value type: 's' text, 'n'
// number, 'b' true or false. The order is also the column order of show(), whose headings are
// written by hand, and the words are the JSON keys that import_json() spells out again; change
// them together.
const Field kFields[] = {
    {"source", "s", ekdxmgs, ekdxmss, 's'}, {"destination", "d", ekdxmgd, ekdxmsd, 's'},
    {"size", "z", ekdxmgz, ekdxmsz, 'n'},   {"instantiate", "i", ekdxmgi, ekdxmsi, 'b'},
    {"append", "a", ekdxmga, ekdxmsa, 'b'}, {"compress", "p", ekdxmgp, ekdxmsp, 'b'},
};

using Handle = Owned<ekdx_map, ekdxmr>;

// On failure the handle stays null and *exit_code holds what the command must return; on success
// *exit_code is left alone. The Handle owns the map, so callers release nothing themselves.
bool load(const std::string &path, std::int32_t platform, Handle *out, int *exit_code) {
  char *err = nullptr;
  out->h = ekdxml(path.c_str(), &err, platform);
  if (out->h == nullptr) {
    *exit_code =
        load_failure(path, err, "a record does not follow the map format (see dadoz check)");
    return false;
  }
  return true;
}

// get and set, for a field the command line names wrongly.
int no_field(const std::string &w) {
  return fail(kExitUsage, "no map field " + w + " (" + field_words(kFields) + ")");
}

// Accepts 0 to 65535 and leaves *n alone on failure. Components count from 1, but 0 passes here,
// so a caller that must refuse it tests for that itself.
bool number_arg(const std::string &s, std::uint16_t *n) {
  char *end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || v > 65535) return false;
  *n = static_cast<std::uint16_t>(v);
  return true;
}

// Goes from groups to subgroups to component numbers and collects all rows before printing the
// table, so a failure to list something ends the command with the heading line but no half table.
int show(const Args &a) {
  Handle m;
  int rc = kExitOk;
  if (!load(a.pos[0], a.platform, &m, &rc)) return rc;
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  std::int32_t code = ekdxmgln(m.h, &names, &count, &err);
  if (code != 0) return library_failure("cannot list groups", code, err);
  const std::vector<std::string> groups = take_all(names, count);
  std::cout << a.pos[0] << ": " << counted(groups.size(), "group") << "\n\n";
  // The last six headings must follow the order of kFields, since the cells are filled by a loop
  // over it.
  std::vector<std::vector<std::string>> rows = {
      {"Group", "Subgroup", "n", "Source", "Destination", "Size", "Inst", "Append", "Compress"}};
  for (const std::string &g : groups) {
    char **subs = nullptr;
    std::uint16_t nsubs = 0;
    code = ekdxmsgln(m.h, g.c_str(), &subs, &nsubs, &err);
    if (code != 0) return library_failure("cannot list the subgroups of " + g, code, err);
    std::vector<std::string> labels;
    for (const std::string &s : take_all(subs, nsubs)) {
      bool seen = false;
      // A component number counts through all components of that subgroup in the group, so a label
      // listed twice would print its components twice. A list of A, B, a is reduced to A, B, as
      // letter case does not count.
      for (const std::string &l : labels) seen = seen || equal_fold(l, s);
      if (!seen) labels.push_back(s);
    }
    // Without this row an empty group would not appear in the table at all.
    if (labels.empty()) rows.push_back({g, "(no components)"});
    for (const std::string &s : labels) {
      std::uint16_t n = 0;
      ekdxmgn(m.h, g.c_str(), s.c_str(), &n, &err);
      for (std::uint16_t k = 1; k <= n; ++k) {
        std::vector<std::string> row = {g, s, std::to_string(k)};
        for (const Field &f : kFields) {
          char *text = nullptr;
          code = f.get(m.h, g.c_str(), s.c_str(), k, &text, &err);
          // Released and reset after each getter, so that one field's error text is neither leaked
          // nor mistaken for the next one's. A field that cannot be read shows as "-" and the
          // table goes on.
          ekdxfm(err);
          err = nullptr;
          row.push_back(code == 0 ? shown(take(text)) : "-");
        }
        rows.push_back(row);
      }
    }
  }
  print_table(rows);
  return kExitOk;
}

// The five arguments are FILE, GROUP, SUBGROUP, N and FIELD. They are all checked before the map
// is loaded, so a wrong field name is reported as a usage error even if the file is damaged.
int get(const Args &a) {
  std::uint16_t n = 0;
  if (a.pos.size() != 5 || !number_arg(a.pos[3], &n)) return usage_failure(maps_usage());
  const Field *f = field_named(kFields, a.pos[4]);
  if (f == nullptr) return no_field(a.pos[4]);
  Handle m;
  int rc = kExitOk;
  if (!load(a.pos[0], a.platform, &m, &rc)) return rc;
  char *text = nullptr;
  char *err = nullptr;
  const std::int32_t code = f->get(m.h, a.pos[1].c_str(), a.pos[2].c_str(), n, &text, &err);
  if (code != 0) {
    // take() is reached only on success, so the text must be released here.
    ekdxfm(text);
    return library_failure("cannot get " + std::string(f->word), code, err);
  }
  // Printed as the getter gives it, without the shown() that table cells go through.
  std::cout << take(text) << "\n";
  return kExitOk;
}

// Has one argument more than get, the new value. It is handed to the setter as text, and the
// setter decides whether it fits the field. The file is saved only after the setter has succeeded.
int set(const Args &a) {
  std::uint16_t n = 0;
  if (a.pos.size() != 6 || !number_arg(a.pos[3], &n)) return usage_failure(maps_usage());
  const Field *f = field_named(kFields, a.pos[4]);
  if (f == nullptr) return no_field(a.pos[4]);
  Handle m;
  int rc = kExitOk;
  if (!load(a.pos[0], a.platform, &m, &rc)) return rc;
  char *err = nullptr;
  const std::int32_t code =
      f->set(m.h, a.pos[1].c_str(), a.pos[2].c_str(), n, a.pos[5].c_str(), &err);
  if (code != 0) return library_failure("cannot set " + std::string(f->word), code, err);
  return saved(ekdxms(m.h));
}

// An option left out becomes a default: size 0, disk 1 of 1, icon 0, and empty texts. The names
// asked for here must also stand in the insert options of maps_kind(), or run() refuses them
// first.
int insert(const Args &a) {
  if (a.pos.size() != 3) return usage_failure(maps_usage());
  Handle m;
  int rc = kExitOk;
  if (!load(a.pos[0], a.platform, &m, &rc)) return rc;
  std::uint16_t index = 0;
  const std::int32_t code = ekdxmi(
      m.h, a.pos[1].c_str(), a.pos[2].c_str(), &index, a.opt("source").c_str(),
      a.opt("destination").c_str(), a.opt("size", "0").c_str(), a.opt("start-disk", "1").c_str(),
      a.opt("total-disks", "1").c_str(), a.opt("icon", "0").c_str(), a.opt("program-group").c_str(),
      a.opt("item").c_str(), a.opt("command").c_str(), "", "");
  // ekdxmi has no error text parameter, so there is only the code to report.
  if (code != 0) return library_failure("cannot insert the component", code, nullptr);
  char *err = nullptr;
  // ekdxmi takes no values for these three, so they are set afterwards on the component it has
  // just numbered. The words must match kFields exactly, as the lookup result is used without a
  // null test. A refused value returns before the save, so the new component is not written.
  for (const char *w : {"instantiate", "append", "compress"}) {
    if (!a.has(w)) continue;
    const std::int32_t c =
        field_named(kFields, w)
            ->set(m.h, a.pos[1].c_str(), a.pos[2].c_str(), index, a.opt(w).c_str(), &err);
    if (c != 0) return library_failure(std::string("cannot set ") + w, c, err);
  }
  rc = saved(ekdxms(m.h));
  // Prints the subgroup and the number the component got, which is the N that get, set and delete
  // expect. It appears only once the save has succeeded.
  if (rc == kExitOk) std::cout << a.pos[2] << " " << index << "\n";
  return rc;
}

int remove(const Args &a) {
  std::uint16_t n = 0;
  // N starts at 1, so 0 is refused as a bad command line.
  if (a.pos.size() != 4 || !number_arg(a.pos[3], &n) || n == 0) return usage_failure(maps_usage());
  Handle m;
  int rc = kExitOk;
  if (!load(a.pos[0], a.platform, &m, &rc)) return rc;
  std::uint16_t have = 0;
  char *err = nullptr;
  std::int32_t code = ekdxmgn(m.h, a.pos[1].c_str(), a.pos[2].c_str(), &have, &err);
  if (code != 0) return library_failure("cannot delete", code, err);
  // The count is asked for first so that the message can say how many there are: with 2
  // components, N = 3 is refused here and nothing is deleted or saved.
  if (have < n) {
    return fail(kExitLibrary, "group " + a.pos[1] + " has " + std::to_string(have) +
                                  " components of subgroup " + a.pos[2]);
  }
  code = ekdxmd(m.h, a.pos[1].c_str(), a.pos[2].c_str(), n, &err);
  if (code != 0) return library_failure("cannot delete", code, err);
  return saved(ekdxms(m.h));
}

int export_json(const Args &a) {
  const std::string &path = a.pos[0];
  // The interface gives no system component and cannot tell apart two runs
  // of one subgroup; the record scanner gives the components in file order
  // with their subgroups and system values, the getters the rest.
  const ScanResult scan = scan_file(path, "map", a.platform);
  // A file that is not wholly read must stop here, since records after the stopping point would be
  // missing from the JSON without notice.
  int rc = scan_whole(path, scan, "does not load");
  if (rc != kExitOk) return rc;
  Handle m;
  // Uses the same platform as the scan, because each scanned record is matched to the library's
  // component by its position.
  if (!load(path, a.platform, &m, &rc)) return rc;
  Json doc = Json::object();
  doc.add("kind", Json::of("map"));
  Json &groups = doc.add("groups", Json::array());
  // Refused before any getter runs: the components of both groups of a name
  // would be taken for one group's.
  std::set<std::string> seen;
  for (const ScanGroup &g : scan.groups) {
    if (!seen.insert(upper(g.name)).second) return named_twice("group " + g.name, "the first");
  }
  for (const ScanGroup &g : scan.groups) {
    Json o = Json::object();
    o.add("name", Json::of(g.name));
    Json &components = o.add("components", Json::array());
    // Holds how many components of each subgroup have been met so far in this group, to turn file
    // order into the library's numbers. Subgroups A, B, a in that order get n = 1, 1, 2.
    std::vector<std::pair<std::string, std::uint16_t>> counts;
    for (const ScanRecord &r : scan.records) {
      if (r.group != g.name) continue;
      std::uint16_t n = 1;
      for (auto &c : counts) {
        if (equal_fold(c.first, r.values[0].text)) n = ++c.second;
      }
      // A match always raises n to at least 2, so n == 1 means the subgroup is new and needs an
      // entry.
      if (n == 1) counts.emplace_back(r.values[0].text, 1);
      Json c = Json::object();
      c.add("subgroup", Json::of(r.values[0].text));
      for (const Field &f : kFields) {
        char *text = nullptr;
        char *err = nullptr;
        const std::int32_t code =
            f.get(m.h, g.name.c_str(), r.values[0].text.c_str(), n, &text, &err);
        const bool present = code == 0;
        // For a number field, this code is taken as "no value" and passed to field_json as not
        // present. Any other code, or this one for another type, ends the export.
        if (!present && !(f.type == 'n' && code == DADOZ_COMPONENT_NOT_FOUND)) {
          ekdxfm(text);
          return library_failure("cannot get " + std::string(f.word), code, err);
        }
        ekdxfm(err);
        const std::string v = take(text);
        c.add(f.word, field_json(f.type, v, present));
      }
      // The scanned values run in record order: 0 subgroup, 1 source, 2 destination, 7 and 8 the
      // disks, 9 icon, 10 to 12 the system texts. Values 3 to 6, the size and the three flags,
      // come from the getters instead. The scan must have supplied at least nine values, as 7 and
      // 8 are read without a test.
      const std::vector<ScanValue> &v = r.values;
      // Source and destination as the file holds them: the getters give them
      // as reading normalises them, and import sets them back to the texts
      // given.
      *c.find("source") = Json::of(v[1].text);
      *c.find("destination") = Json::of(v[2].text);
      // A shorter record lacks the last four values; they are written as 0 and empty texts, the
      // defaults insert uses, so every component has the same keys.
      const bool full = v.size() >= 13;
      c.add("start_disk", number_json(v[7].text, true));
      c.add("total_disks", number_json(v[8].text, true));
      c.add("icon", number_json(full ? v[9].text : "0", true));
      c.add("program_group", Json::of(full ? v[10].text : ""));
      c.add("item", Json::of(full ? v[11].text : ""));
      c.add("command", Json::of(full ? v[12].text : ""));
      components.push(std::move(c));
    }
    groups.push(std::move(o));
  }
  return write_export(a, doc);
}

// Checks the whole JSON first while building a map text from it, then lets the library load that
// text from a staged file, correct it and save it. commit() comes last, so each earlier failure
// returns without it.
int import_json(const Args &a) {
  const std::string &json_path = a.pos[0];
  const std::string &target = a.pos[1];
  Json doc;
  if (const int rc = read_json(json_path, &doc); rc != kExitOk) return rc;
  std::string error;
  const Json *groups = array_member(doc, "groups");
  if (groups == nullptr)
    return fail(kExitData, json_path + ": not a map's JSON form (no \"groups\")");

  // Remembers what to set again after loading. Group, subgroup and n together address one
  // component, as on the command line.
  struct Wanted {
    std::string group, subgroup, source, destination;
    std::uint16_t n;
  };
  std::vector<Wanted> wanted;
  std::string seed;
  std::set<std::string> seen;  // group names, without regard to letter case
  for (const Json &g : groups->items) {
    std::string name;
    if (!json_text(g, "name", &name, &error)) return fail(kExitData, json_path + ": " + error);
    if (!seen.insert(upper(name)).second)
      return fail(kExitData, json_path + ": group " + name + " is named twice");
    // The name goes into the map text without quotes, so it must pass as a plain name. The
    // component texts go in quotes and are tested with quotable() instead.
    if (!is_name(name)) return fail(kExitData, json_path + ": group " + not_a_name(name));
    const Json *components = array_member(g, "components");
    if (components == nullptr)
      return fail(kExitData, json_path + ": group " + name + ": \"components\" must be an array");
    seed += name + "\n";
    std::vector<std::pair<std::string, std::uint16_t>> counts;
    for (const Json &c : components->items) {
      std::string t[3], n[4], s[3];
      bool f[3];
      const char *tk[] = {"subgroup", "source", "destination"};
      const char *nk[] = {"size", "start_disk", "total_disks", "icon"};
      const char *sk[] = {"program_group", "item", "command"};
      const char *fk[] = {"instantiate", "append", "compress"};
      // Each loop also tests ok, so reading stops at the first bad member and error still
      // describes that one.
      bool ok = true;
      for (int i = 0; ok && i < 3; ++i) ok = json_text(c, tk[i], &t[i], &error);
      for (int i = 0; ok && i < 4; ++i) ok = json_number(c, nk[i], &n[i], &error);
      for (int i = 0; ok && i < 3; ++i) ok = json_text(c, sk[i], &s[i], &error);
      for (int i = 0; ok && i < 3; ++i) ok = json_bool(c, fk[i], &f[i], &error);
      if (!ok) return fail(kExitData, json_path + ": group " + name + ": " + error);
      for (const std::string *x : {&t[0], &t[1], &t[2], &s[0], &s[1], &s[2]}) {
        if (!quotable(*x))
          return fail(kExitData,
                      json_path + ": group " + name +
                          ": a text holding a double quote or a CR LF line end cannot be written");
      }
      // Writes the 13 values in the order export_json() reads them. Subgroup A from s to d with
      // size 10, not instantiated, gives: "A" "s" "d" 10 false false false 1 1 0 "" "" "" when the
      // other members hold the defaults.
      seed += "  \"" + t[0] + "\" \"" + t[1] + "\" \"" + t[2] + "\" " + n[0];
      for (bool b : f) seed += b ? " true" : " false";
      seed += " " + n[1] + " " + n[2] + " " + n[3];
      for (const std::string &x : s) seed += " \"" + x + "\"";
      seed += "\n";
      // Numbered by the same rule as in export_json(), without regard to letter case: A followed
      // by a gives 1 and 2. Any other rule would set the source and destination on the wrong
      // component.
      std::uint16_t k = 1;
      for (auto &cn : counts) {
        if (equal_fold(cn.first, t[0])) k = ++cn.second;
      }
      if (k == 1) counts.emplace_back(t[0], 1);
      wanted.push_back({name, t[0], t[1], t[2], k});
    }
  }
  Staged temp(target);
  if (const int rc = temp.write(seed); rc != kExitOk) return rc;
  {
    // The inner block makes the Handle release the map before commit() is called on the staged
    // file.
    Handle m;
    char *err = nullptr;
    // The platform is fixed, so --platform does not affect an import; the scan below must use the
    // same one to find the record that failed.
    m.h = ekdxml(temp.path().c_str(), &err, DADOZ_PLATFORM_NT);
    if (m.h == nullptr) {
      // A map with a record that does not fit does not load at all; the
      // scanner says which record.
      const ScanResult scan = scan_file(temp.path(), "map", DADOZ_PLATFORM_NT);
      // If the scanner reads everything, the load failed for another reason and the library's text
      // is reported. Otherwise the scanner's position says more, and the library's text is
      // released here.
      if (!scan.stopped) return staged_load_failure(json_path, err);
      ekdxfm(err);
      return not_read_back(json_path, "component", scan);
    }
    // Sources and destinations as given (reading normalises them); this also
    // marks the map changed, so that the save writes the table.
    for (const Wanted &w : wanted) {
      char *err = nullptr;
      std::int32_t code =
          ekdxmss(m.h, w.group.c_str(), w.subgroup.c_str(), w.n, w.source.c_str(), &err);
      // The destination is set only if the source was accepted, so code and err both belong to the
      // first failure.
      if (code == 0)
        code = ekdxmsd(m.h, w.group.c_str(), w.subgroup.c_str(), w.n, w.destination.c_str(), &err);
      if (code != 0) return library_failure("cannot set a component of " + w.group, code, err);
    }
    if (wanted.empty()) {
      // Nothing above marked the map changed; a component put in and taken
      // out again does, so that the save writes the title the library writes
      // for a map of no components. (Its group is not written, having no
      // components, and its one-letter name leaves the columns as they are.)
      std::uint16_t index = 0;
      char *err = nullptr;
      std::int32_t code =
          ekdxmi(m.h, "x", "x", &index, "", "", "0", "1", "1", "0", "", "", "", "", "");
      // Deletes by the index that the insert returned, and only if the insert worked, so an insert
      // failure keeps its own code.
      if (code == 0) code = ekdxmd(m.h, "x", "x", index, &err);
      if (code != 0) return library_failure("cannot write an empty map", code, err);
    }
    // The map was loaded from the staged path, so this save goes to the staged file and not to the
    // target.
    const std::int32_t code = ekdxms(m.h);
    if (code != 0) return staged_save_failure(json_path, code);
  }
  return temp.commit();
}

int check(const Args &a) {
  return check_records(a, "map");
}

}  // namespace

// Shown by --help of the four edit commands and whenever one of them gets a wrong number of
// arguments. The field words and letters repeat kFields, and the insert options repeat
// maps_kind(), so a change there belongs here too.
const char *maps_usage() {
  return "maps (.map), a component chosen by GROUP SUBGROUP N (the N-th of that subgroup):\n"
         "  dadoz get FILE GROUP SUBGROUP N FIELD\n"
         "  dadoz set FILE GROUP SUBGROUP N FIELD VALUE\n"
         "  dadoz insert FILE GROUP SUBGROUP [--source P] [--destination P] [--size N]\n"
         "               [--start-disk N] [--total-disks N] [--icon N] [--program-group T]\n"
         "               [--item T] [--command T] [--instantiate TRUE|FALSE]\n"
         "               [--append TRUE|FALSE] [--compress TRUE|FALSE]\n"
         "  dadoz delete FILE GROUP SUBGROUP N\n"
         "  FIELD: source, destination, size, instantiate, append, compress\n"
         "         (or the letters s d z i a p)\n";
}

// The static object is built once and lives until the program ends, so run() can keep the pointer.
// The commands all have the same signature, so two swapped entries would still compile. The two
// strings list allowed option names without dashes, separated by blanks; the empty last one means
// get and set of maps take no named options.
const Kind *maps_kind() {
  static const Kind k{"map",
                      show,
                      get,
                      set,
                      insert,
                      remove,
                      export_json,
                      import_json,
                      check,
                      "source destination size start-disk total-disks icon program-group item "
                      "command instantiate append compress",
                      ""};
  return &k;
}

}  // namespace dadoz_cli
