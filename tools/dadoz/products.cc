// The product-file commands (.prd), through the ekdxp... functions.
#include <functional>
#include <iostream>
#include <set>

#include "cli.h"
#include "fields.h"
#include "scan.h"

namespace dadoz_cli {

namespace {

using Field = NamedField<ekdx_product>;

const Field kFields[] = {
    {"number", "i", ekdxpgi, ekdxpsi, 'n'},      {"parent", "p", ekdxpgp, ekdxpsp, 'a'},
    {"filename", "f", ekdxpgf, ekdxpsf, 's'},    {"version", "v", ekdxpgv, ekdxpsv, 's'},
    {"label", "b", ekdxpgb, ekdxpsb, 's'},       {"location", "l", ekdxpgl, ekdxpsl, 's'},
    {"size", "s", ekdxpgs, ekdxpss, 'n'},        {"visible", "vs", ekdxpgvs, ekdxpsvs, 'b'},
    {"selected", "sl", ekdxpgsl, ekdxpssl, 'b'}, {"open", "st", ekdxpgst, ekdxpsst, 'b'},
    {"description", "c", ekdxpgc, ekdxpsc, 's'},
};

// get and set, for a field the command line names wrongly.
int no_field(const std::string &w) {
  return fail(kExitUsage, "no product field " + w + " (" + field_words(kFields) + ")");
}

// A loaded product file, released on every path.
using Handle = Owned<ekdx_product, ekdxpr>;

bool load(const std::string &path, Handle *out, int *exit_code) {
  char *err = nullptr;
  out->h = ekdxpl(path.c_str(), &err);
  if (out->h == nullptr) {
    *exit_code = load_failure(path, err);
    return false;
  }
  return true;
}

int show(const Args &a) {
  Handle p;
  int rc = kExitOk;
  if (!load(a.pos[0], &p, &rc)) return rc;
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  std::int32_t code = ekdxpln(p.h, &names, &count, &err);
  if (code != 0) return library_failure("cannot list products", code, err);
  const std::vector<std::string> list = take_all(names, count);
  std::vector<std::vector<std::string>> rows = {
      {"#", "Product", "Parent", "Version", "Size", "Visible", "Selected", "Open", "Label"}};
  std::vector<std::pair<std::string, std::string>> parents;
  for (const std::string &n : list) {
    std::vector<std::string> row;
    for (const char *w :
         {"number", "name", "parent", "version", "size", "visible", "selected", "open", "label"}) {
      if (std::string(w) == "name") {
        row.push_back(n);
        continue;
      }
      row.push_back(shown_field(p.h, n, *field_named(kFields, w)));
    }
    parents.emplace_back(n, row[2]);
    rows.push_back(row);
  }
  std::cout << a.pos[0] << ": " << counted(list.size(), "product");
  // The listing leaves out the products whose names end in "instver".
  const ScanResult scan = scan_file(a.pos[0], "products", 0);
  std::size_t hidden = 0;
  for (std::size_t i = 0; i < scan.records.size(); ++i) {
    const std::string &n = scan.records[i].values[1].text;
    if (n.size() >= 7 && upper(n.substr(n.size() - 7)) == "INSTVER") ++hidden;
  }
  if (hidden != 0) std::cout << " (and " << hidden << " named ...instver, not listed)";
  std::cout << "\n\n";
  print_table(rows);
  // The tree: every product under its parent; products whose parent is not
  // in the file hang from that parent's name.
  std::cout << "\nTree:\n";
  std::set<std::string> shown;
  std::set<std::string> known;
  for (const auto &np : parents) known.insert(upper(np.first));
  auto children = [&](const std::string &parent) {
    std::vector<std::string> out;
    for (const auto &np : parents) {
      if (equal_fold(np.second, parent)) out.push_back(np.first);
    }
    return out;
  };
  std::set<std::string> printed;
  std::function<void(const std::string &, int)> walk = [&](const std::string &n, int depth) {
    if (!shown.insert(upper(n)).second) return;
    for (const std::string &c : children(n)) {
      std::cout << std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') << c << "\n";
      printed.insert(upper(c));
      walk(c, depth + 1);
    }
  };
  std::vector<std::string> roots;
  for (const auto &np : parents) {
    if (known.count(upper(np.second)) == 0) {
      bool seen = false;
      for (const std::string &r : roots) seen = seen || equal_fold(r, np.second);
      if (!seen) roots.push_back(np.second);
    }
  }
  for (const std::string &r : roots) {
    std::cout << r << "\n";
    walk(r, 0);
  }
  // Products whose parents lead back to themselves hang from no root; each
  // such loop starts at its first product in the file.
  for (const auto &np : parents) {
    if (printed.count(upper(np.first)) != 0) continue;
    std::cout << np.first << "  (its parents lead back to it)\n";
    printed.insert(upper(np.first));
    walk(np.first, 0);
  }
  return kExitOk;
}

int get(const Args &a) {
  if (a.pos.size() != 3) return usage_failure(products_usage());
  const Field *f = field_named(kFields, a.pos[2]);
  if (f == nullptr) return no_field(a.pos[2]);
  Handle p;
  int rc = kExitOk;
  if (!load(a.pos[0], &p, &rc)) return rc;
  return print_field(p.h, a.pos[1], *f);
}

int set(const Args &a) {
  if (a.pos.size() != 4) return usage_failure(products_usage());
  const Field *f = field_named(kFields, a.pos[2]);
  if (f == nullptr) return no_field(a.pos[2]);
  Handle p;
  int rc = kExitOk;
  if (!load(a.pos[0], &p, &rc)) return rc;
  rc = set_field(p.h, a.pos[1], *f, a.pos[3]);
  return rc != kExitOk ? rc : saved(ekdxps(p.h));
}

int insert(const Args &a) {
  if (a.pos.size() != 2 || !a.has("number")) return usage_failure(products_usage());
  Handle p;
  int rc = kExitOk;
  if (!load(a.pos[0], &p, &rc)) return rc;
  char *err = nullptr;
  const std::string &name = a.pos[1];
  std::int32_t code = ekdxpi(p.h, name.c_str(), a.opt("number").c_str(), a.opt("filename").c_str(),
                             a.opt("version").c_str(), a.opt("label").c_str(),
                             a.opt("location").c_str(), a.opt("size", "0").c_str(), &err);
  if (code != 0) return library_failure("cannot insert " + name, code, err);
  rc = set_options(p.h, name, a, kFields, {"parent", "description", "visible", "selected", "open"});
  return rc != kExitOk ? rc : saved(ekdxps(p.h));
}

int remove(const Args &a) {
  if (a.pos.size() != 2) return usage_failure(products_usage());
  Handle p;
  int rc = kExitOk;
  if (!load(a.pos[0], &p, &rc)) return rc;
  char *err = nullptr;
  const std::int32_t code = ekdxpd(p.h, a.pos[1].c_str(), &err);
  if (code != 0) return library_failure("cannot delete " + a.pos[1], code, err);
  return saved(ekdxps(p.h));
}

int export_json(const Args &a) {
  const std::string &path = a.pos[0];
  // The interface has no getter for the volume, and its listing leaves out
  // the products named ...instver; both come from the record scanner.
  const ScanResult scan = scan_file(path, "products", 0);
  int rc = scan_whole(path, scan, "is not wholly readable");
  if (rc != kExitOk) return rc;
  Handle p;
  if (!load(path, &p, &rc)) return rc;
  Json doc = Json::object();
  doc.add("kind", Json::of("products"));
  Json &products = doc.add("products", Json::array());
  std::set<std::string> names;
  for (const ScanRecord &r : scan.records) {
    const std::string &name = r.values[1].text;
    if (!names.insert(upper(name)).second) return named_twice("product " + name, "the last one");
    Json o = Json::object();
    o.add("name", Json::of(name));
    rc = add_fields(p.h, name, kFields, DADOZ_PRODUCT_FIELD_ABSENT, {}, &o);
    if (rc != kExitOk) return rc;
    // The location as the file holds it: the getter gives it as reading
    // normalises it, and import sets it back to the text given.
    *o.find("location") = Json::of(r.values[6].text);
    o.add("volume", Json::of(r.values[12].text));
    products.push(std::move(o));
  }
  return write_export(a, doc);
}

std::string doubled_percent(const std::string &s) {
  std::string out;
  for (char c : s) {
    out.push_back(c);
    if (c == '%') out.push_back('%');
  }
  return out;
}

int import_json(const Args &a) {
  const std::string &json_path = a.pos[0];
  const std::string &target = a.pos[1];
  Json doc;
  if (const int rc = read_json(json_path, &doc); rc != kExitOk) return rc;
  std::string error;
  const Json *list = array_member(doc, "products");
  if (list == nullptr)
    return fail(kExitData, json_path + ": not a product file's JSON form (no \"products\")");

  // The records as the file syntax holds them; the library reads them and
  // writes its own table.
  struct Wanted {
    std::string name, location;
  };
  std::vector<Wanted> wanted;
  std::string seed;
  // Names compare without regard to letter case; the setters below and every
  // later caller would reach only one product of a name.
  std::set<std::string> seen;
  for (const Json &o : list->items) {
    std::string name, number, parent, size, volume, description;
    std::string texts[4];
    bool flags[3];
    const char *text_keys[] = {"filename", "version", "label", "location"};
    const char *flag_keys[] = {"visible", "selected", "open"};
    bool ok = json_text(o, "name", &name, &error) && json_number(o, "number", &number, &error) &&
              json_text(o, "parent", &parent, &error) && json_number(o, "size", &size, &error) &&
              json_text(o, "description", &description, &error) &&
              json_text(o, "volume", &volume, &error);
    for (int i = 0; ok && i < 4; ++i) ok = json_text(o, text_keys[i], &texts[i], &error);
    for (int i = 0; ok && i < 3; ++i) ok = json_bool(o, flag_keys[i], &flags[i], &error);
    if (!ok)
      return fail(kExitData,
                  json_path + ": product " + std::to_string(wanted.size() + 1) + ": " + error);
    if (!seen.insert(upper(name)).second)
      return fail(kExitData, json_path + ": product " + name + " is named twice");
    // Written as they stand, a blank or a comment in either would read
    // back as another record, or as this one with other values.
    for (const std::string *s : {&name, &parent}) {
      if (!is_name(*s))
        return fail(kExitData, json_path + ": product " + std::to_string(wanted.size() + 1) + ": " +
                                   not_a_name(*s));
    }
    for (const std::string *s :
         {&texts[0], &texts[1], &texts[2], &texts[3], &description, &volume}) {
      if (!quotable(*s))
        return fail(kExitData,
                    json_path + ": product " + name +
                        ": a text holding a double quote or a CR LF line end cannot be written");
    }
    seed += number + " " + name + " " + parent;
    for (const std::string &t : texts) seed += " \"" + t + "\"";
    seed += " " + size;
    for (bool b : flags) seed += b ? " true" : " false";
    seed += " \"" + doubled_percent(description) + "\" \"" + volume + "\"\n";
    wanted.push_back({name, texts[3]});
  }

  Staged temp(target);
  if (const int rc = temp.write(seed); rc != kExitOk) return rc;
  {
    Handle p;
    char *load_err = nullptr;
    p.h = ekdxpl(temp.path().c_str(), &load_err);
    if (p.h == nullptr) return staged_load_failure(json_path, load_err);
    const ScanResult scan = scan_file(temp.path(), "products", 0);
    if (scan.stopped || scan.records.size() != wanted.size())
      return not_read_back(json_path, "product", scan);
    // Locations as given (reading makes them upper case); this also marks
    // the handle changed, so that the save writes the table.
    for (const Wanted &w : wanted) {
      char *err = nullptr;
      const std::int32_t code = ekdxpsl(p.h, w.name.c_str(), w.location.c_str(), &err);
      if (code != 0) return library_failure("cannot set the location of " + w.name, code, err);
    }
    if (wanted.empty()) {
      // Nothing above marked the handle changed; a product put in and taken
      // out again does, so that the save writes the title line the library
      // writes for a file of no products.
      char *err = nullptr;
      std::int32_t code = ekdxpi(p.h, "x", "0", "", "", "", "", "0", &err);
      if (code == 0) code = ekdxpd(p.h, "x", &err);
      if (code != 0) return library_failure("cannot write an empty product file", code, err);
    }
    const std::int32_t code = ekdxps(p.h);
    if (code != 0) return staged_save_failure(json_path, code);
  }
  return temp.commit();
}

int check(const Args &a) {
  return check_records(a, "products");
}

}  // namespace

const char *products_usage() {
  return "product files (.prd):\n"
         "  dadoz get FILE PRODUCT FIELD\n"
         "  dadoz set FILE PRODUCT FIELD VALUE\n"
         "  dadoz insert FILE PRODUCT --number N [--size N] [--filename T] [--version T]\n"
         "               [--label T] [--location T] [--parent NAME] [--description T]\n"
         "               [--visible TRUE|FALSE] [--selected TRUE|FALSE] [--open TRUE|FALSE]\n"
         "  dadoz delete FILE PRODUCT\n"
         "  FIELD: number, parent, filename, version, label, location, size, visible,\n"
         "         selected, open, description (or the letters i p f v b l s vs sl st c)\n";
}

const Kind *products_kind() {
  static const Kind k{"products",
                      show,
                      get,
                      set,
                      insert,
                      remove,
                      export_json,
                      import_json,
                      check,
                      "number size filename version label location parent description visible "
                      "selected open",
                      ""};
  return &k;
}

}  // namespace dadoz_cli
