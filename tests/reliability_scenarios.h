// The scenarios of the reliability harness: one call of every exported
// function, on the sample files of reliability_harness.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dadoz.h"
#include "frame/library.h"
#include "reliability_harness.h"

namespace dadoz::reliability {

namespace scenarios {

// The codes a save may give when memory runs out (the writer's 5, the
// family's 1008) or a file operation fails (29; 1001 when the file's status
// cannot be read).
inline const std::set<std::int32_t> kSaveNomem = {5, DADOZ_NOMEM};
// A save under a failing file operation may report either of these; it is used for the product,
// map and registry saves, while the release and overlay saves list their own code.
inline const std::set<std::int32_t> kSaveIo = {DADOZ_IO, DADOZ_FILE_STATUS};

// A get and a set scenario for every field of a family whose getters and
// setters take the handle, the item's name, the text (setters), the out text
// (getters) and the error text: products and registry entries.
template <class Handle>
struct NamedField {
  // The tail of the function names. With family 'p' the letters "vs" give the scenarios ekdxpgvs
  // and ekdxpsvs.
  const char *letters;
  // Hands the field's text out through the first char ** and an error text through the second.
  std::int32_t (*get)(Handle *, const char *, char **, char **);
  std::int32_t (*set)(Handle *, const char *, const char *, char **);
  // The new value for the set scenario. The scenario keeps just the pointer, so it must point to
  // storage that outlives the list, such as a string literal.
  const char *text;
};

// Turns each row of the table into two scenarios, a get and a set. The handle is passed as a
// pointer to a World member because no World exists while the list is built; w.*handle is read
// when the scenario runs, after its setup has loaded the handle. N is deduced from the table, so a
// new row needs no other change.
template <class Handle, std::size_t N>
void add_field_scenarios(std::vector<Scenario> &list, char family, Handle *World::*handle,
                         const NamedField<Handle> (&fields)[N], const char *get_from,
                         const char *set_on, const std::function<void(World &)> &loaded,
                         const std::set<std::int32_t> &nomem) {
  for (const NamedField<Handle> &f : fields) {
    // The row is unpacked into locals so that the lambdas below capture the function pointers and
    // the text by value and do not depend on the table.
    const auto get = f.get;
    const auto set = f.set;
    const char *text = f.text;
    // get_from and set_on are captured as bare pointers too, so callers must pass strings that
    // live as long as the list. Both calls store an error text in w.err; the get also fills w.out.
    list.push_back({std::string("ekdx") + family + "g" + f.letters, loaded,
                    [=](World &w) { return get(w.*handle, get_from, &w.out, &w.err); }, nomem});
    list.push_back({std::string("ekdx") + family + "s" + f.letters, loaded,
                    [=](World &w) { return set(w.*handle, set_on, text, &w.err); }, nomem});
  }
}

// Adds the product family: two loads, the name list, insert, delete, the field table, save and
// release. Apart from the loads, each scenario begins with a setup that loads the sample file into
// w.product.
inline void add_product_scenarios(std::vector<Scenario> &list) {
  auto loaded = [](World &w) { w.load_product(); };
  // Setup for the save: a loaded product file with one field altered, so that the handle holds a
  // change not yet saved. The error text goes to a local and is freed here, which leaves w.err
  // untouched for the call under test.
  auto changed = [](World &w) {
    w.load_product();
    char *err = nullptr;
    ekdxpsv(w.product, "Alpha", "2.11", &err);
    ekdxfm(err);
  };
  const std::set<std::int32_t> nomem = {DADOZ_NOMEM};
  // A load returns a handle and no code, so the lambda makes one: DADOZ_OK for a handle,
  // kNullHandle for null. There is no setup because the call itself creates the handle. The last
  // two sets are the codes allowed when an allocation fails and when a file operation fails.
  list.push_back({"ekdxpl",
                  nullptr,
                  [](World &w) {
                    w.product = ekdxpl(w.product_path.c_str(), &w.err);
                    return w.product != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  // The same load on a path with no file yet, which takes the branch that creates one. The suffix
  // keeps the scenario's name distinct from the plain load.
  list.push_back({"ekdxpl_new_file",
                  nullptr,
                  [](World &w) {
                    w.product = ekdxpl(w.new_product_path.c_str(), &w.err);
                    return w.product != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  list.push_back({"ekdxpln", loaded,
                  [](World &w) { return ekdxpln(w.product, &w.names, &w.count, &w.err); }, nomem});
  list.push_back({"ekdxpi", loaded,
                  [](World &w) {
                    return ekdxpi(w.product, "Gamma", "4", "gamma.exe", "1.0", "Gamma",
                                  "c:/apps/gamma", "10", &w.err);
                  },
                  nomem});
  list.push_back(
      {"ekdxpd", loaded, [](World &w) { return ekdxpd(w.product, "Alpha", &w.err); }, nomem});
  // Eleven rows, so twenty-two scenarios. The getter and setter in a row must belong to the
  // letters beside them, since the scenario's name is built from the letters alone.
  static const NamedField<ekdx_product> fields[] = {
      {"i", ekdxpgi, ekdxpsi, "77"},        {"p", ekdxpgp, ekdxpsp, "Alpha"},
      {"v", ekdxpgv, ekdxpsv, "3.0"},       {"s", ekdxpgs, ekdxpss, "4096"},
      {"b", ekdxpgb, ekdxpsb, "New label"}, {"l", ekdxpgl, ekdxpsl, "c:/new"},
      {"f", ekdxpgf, ekdxpsf, "new.exe"},   {"c", ekdxpgc, ekdxpsc, "A new description"},
      {"vs", ekdxpgvs, ekdxpsvs, "TRUE"},   {"sl", ekdxpgsl, ekdxpssl, "true"},
      {"st", ekdxpgst, ekdxpsst, "FALSE"}};
  // Gets read the item "Setup" and sets write to "Alpha", so both must be in the sample product
  // file.
  add_field_scenarios(list, 'p', &World::product, fields, "Setup", "Alpha", loaded, nomem);
  // The save takes no error text; its outcome is the code alone. As it writes a file, it has a set
  // of codes for failing file operations as well as one for failing allocations.
  list.push_back(
      {"ekdxps", changed, [](World &w) { return ekdxps(w.product); }, kSaveNomem, kSaveIo});
  // No failure codes are listed for a release. The handle is cleared after the call because the
  // pointer is dead from then on and the World must not use or release it again.
  list.push_back({"ekdxpr", loaded, [](World &w) {
                    const std::int32_t code = ekdxpr(w.product);
                    w.product = nullptr;
                    return code;
                  }});
}

// Adds the map family. Its items are addressed by two names and a number where products use one
// name, so it cannot share add_field_scenarios and has a table type of its own.
inline void add_map_scenarios(std::vector<Scenario> &list) {
  auto loaded = [](World &w) { w.load_map(); };
  // Setup for the save: loads the map, then changes one text of item 2 under "BASE" and "exe",
  // discarding the error text as the product setup does.
  auto changed = [](World &w) {
    w.load_map();
    char *err = nullptr;
    ekdxmss(w.map, "BASE", "exe", 2, "disk1/tool2.exe", &err);
    ekdxfm(err);
  };
  const std::set<std::int32_t> nomem = {DADOZ_NOMEM};
  // The load takes the platform as a third argument, after the error text. Null again becomes
  // kNullHandle.
  list.push_back({"ekdxml",
                  nullptr,
                  [](World &w) {
                    w.map = ekdxml(w.map_path.c_str(), &w.err, DADOZ_PLATFORM_NT);
                    return w.map != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  list.push_back({"ekdxml_new_file",
                  nullptr,
                  [](World &w) {
                    w.map = ekdxml(w.new_map_path.c_str(), &w.err, DADOZ_PLATFORM_NT);
                    return w.map != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  list.push_back({"ekdxmgln", loaded,
                  [](World &w) { return ekdxmgln(w.map, &w.names, &w.count, &w.err); }, nomem});
  list.push_back({"ekdxmsgln", loaded,
                  [](World &w) { return ekdxmsgln(w.map, "BASE", &w.names, &w.count, &w.err); },
                  nomem});
  // The two names are given here in the opposite case to the other scenarios of this family, so
  // the lookup also runs with names that differ in case.
  list.push_back({"ekdxmgn", loaded,
                  [](World &w) { return ekdxmgn(w.map, "base", "EXE", &w.count, &w.err); }, nomem});
  // Inserts under the pair "BASE" and "exe" that the other scenarios address, so the item joins an
  // existing group. The call reports the number of the item through w.index.
  list.push_back({"ekdxmi", loaded,
                  [](World &w) {
                    return ekdxmi(w.map, "BASE", "exe", &w.index, "disk1/new.exe", "c:/bin/new.exe",
                                  "10", "1", "1", "0", "Sample", "New", "new.exe", nullptr,
                                  nullptr);
                  },
                  nomem});
  // The same insert under a pair of names that no other scenario uses, so the group has to be made
  // as well, with the extra allocations that takes.
  list.push_back({"ekdxmi_new_group", loaded,
                  [](World &w) {
                    return ekdxmi(w.map, "tools.grp", "bin", &w.index, "disk3/t.exe",
                                  "c:/bin/t.exe", "10", "3", "3", "0", "", "", "", nullptr,
                                  nullptr);
                  },
                  nomem});
  // Deletes item 1, while the field scenarios below work on item 2. Each scenario loads its own
  // map, so the deletion does not shift the others' numbers.
  list.push_back(
      {"ekdxmd", loaded, [](World &w) { return ekdxmd(w.map, "BASE", "exe", 1, &w.err); }, nomem});
  using Getter =
      std::int32_t (*)(ekdx_map *, const char *, const char *, std::uint16_t, char **, char **);
  using Setter = std::int32_t (*)(ekdx_map *, const char *, const char *, std::uint16_t,
                                  const char *, char **);
  struct Field {
    const char *letter;
    Getter get;
    Setter set;
    const char *text;
  };
  // Six rows, so twelve scenarios: the row "s" gives ekdxmgs and ekdxmss. The table is local to
  // this function, and its letters must match the functions beside them.
  static const Field fields[] = {
      {"s", ekdxmgs, ekdxmss, "disk9/x.exe"}, {"d", ekdxmgd, ekdxmsd, "c:\\x\\x.exe"},
      {"z", ekdxmgz, ekdxmsz, "99"},          {"i", ekdxmgi, ekdxmsi, "true"},
      {"a", ekdxmga, ekdxmsa, "TRUE"},        {"p", ekdxmgp, ekdxmsp, "false"}};
  for (const Field &f : fields) {
    Getter get = f.get;
    Setter set = f.set;
    const char *text = f.text;
    list.push_back({std::string("ekdxmg") + f.letter, loaded,
                    [get](World &w) { return get(w.map, "BASE", "exe", 2, &w.out, &w.err); },
                    nomem});
    list.push_back({std::string("ekdxms") + f.letter, loaded,
                    [set, text](World &w) { return set(w.map, "BASE", "exe", 2, text, &w.err); },
                    nomem});
  }
  list.push_back({"ekdxms", changed, [](World &w) { return ekdxms(w.map); }, kSaveNomem, kSaveIo});
  // As with products, the released handle is cleared so that nothing touches it afterwards.
  list.push_back({"ekdxmr", loaded, [](World &w) {
                    const std::int32_t code = ekdxmr(w.map);
                    w.map = nullptr;
                    return code;
                  }});
}

// Adds the registry family. It follows the product family closely and shares its field helper, but
// a registry is found by directory and name, not by the path of a file.
inline void add_registry_scenarios(std::vector<Scenario> &list) {
  auto loaded = [](World &w) { w.load_registry(); };
  auto changed = [](World &w) {
    w.load_registry();
    char *err = nullptr;
    ekdxrsv(w.registry, "Alpha", "2.12", &err);
    ekdxfm(err);
  };
  const std::set<std::int32_t> nomem = {DADOZ_NOMEM};
  // The directory is the same in both load scenarios; the name decides the case, "MAIN" for the
  // registry that exists and "NEW" for one that has to be created.
  list.push_back({"ekdxrl",
                  nullptr,
                  [](World &w) {
                    w.registry = ekdxrl(w.registry_dir.c_str(), "MAIN", nullptr, &w.err);
                    return w.registry != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  list.push_back({"ekdxrl_new_file",
                  nullptr,
                  [](World &w) {
                    w.registry = ekdxrl(w.registry_dir.c_str(), "NEW", nullptr, &w.err);
                    return w.registry != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  list.push_back({"ekdxrln", loaded,
                  [](World &w) { return ekdxrln(w.registry, &w.names, &w.count, &w.err); }, nomem});
  list.push_back({"ekdxri", loaded,
                  [](World &w) {
                    return ekdxri(w.registry, "Gamma", "4", "Alpha", "g.exe", "1.0", "Gamma", "7",
                                  "02/29/00 12:00:00 AM", "1", &w.err);
                  },
                  nomem});
  // The name is in lower case here, while the field scenarios write "Alpha", so the delete depends
  // on a lookup that ignores case.
  list.push_back(
      {"ekdxrd", loaded, [](World &w) { return ekdxrd(w.registry, "alpha", &w.err); }, nomem});
  // Ten rows, so twenty scenarios, named with the family letter 'r': the row "m" gives ekdxrgm and
  // ekdxrsm.
  static const NamedField<ekdx_registry> fields[] = {
      {"i", ekdxrgi, ekdxrsi, "77"},       {"p", ekdxrgp, ekdxrsp, "Beta"},
      {"v", ekdxrgv, ekdxrsv, "3.1"},      {"b", ekdxrgb, ekdxrsb, "New label"},
      {"f", ekdxrgf, ekdxrsf, "new.exe"},  {"s", ekdxrgs, ekdxrss, "4096"},
      {"c", ekdxrgc, ekdxrsc, "New text"}, {"m", ekdxrgm, ekdxrsm, "2"},
      {"vs", ekdxrgvs, ekdxrsvs, "FALSE"}, {"st", ekdxrgst, ekdxrsst, "TRUE"}};
  add_field_scenarios(list, 'r', &World::registry, fields, "Alpha", "Beta", loaded, nomem);
  // The count comes before the array in this call, the reverse of ekdxrln. A failed allocation may
  // show up as DADOZ_REGISTRY_FIELD_ABSENT as well as DADOZ_NOMEM, so both codes are accepted.
  list.push_back({"ekdxrgr",
                  loaded,
                  [](World &w) { return ekdxrgr(w.registry, "Beta", &w.count, &w.names, &w.err); },
                  {DADOZ_REGISTRY_FIELD_ABSENT, DADOZ_NOMEM}});
  list.push_back({"ekdxrsr", loaded,
                  [](World &w) {
                    // The 3 passed below must equal the number of names in this array, as the
                    // callee cannot see its length.
                    static const char *const names[] = {"Setup", "Beta", "Nobody"};
                    return ekdxrsr(w.registry, "Alpha", 3, names, &w.err);
                  },
                  nomem});
  list.push_back(
      {"ekdxrs", changed, [](World &w) { return ekdxrs(w.registry); }, kSaveNomem, kSaveIo});
  list.push_back({"ekdxrr", loaded, [](World &w) {
                    const std::int32_t code = ekdxrr(w.registry);
                    w.registry = nullptr;
                    return code;
                  }});
}

// A getter of the release and overlay families: a copy that cannot be
// made is a null text (or array) with the code 0.
inline bool handed_out_nothing(World &, const std::string &outputs) {
  // The whole text is compared, so a result that was handed out in part does not match and is not
  // accepted.
  return outputs == kNothingHandedOut;
}

// Adds the release family. Its getters take no error text and list no out-of-memory code; a failed
// copy is recognised from the outputs through accept_less.
inline void add_release_scenarios(std::vector<Scenario> &list) {
  auto loaded = [](World &w) { w.load_release(); };
  auto changed = [](World &w) {
    w.load_release();
    ekdxli(w.release_list, "R3");
  };
  const std::set<std::int32_t> nomem = {DADOZ_NOMEM};
  list.push_back({"ekdxll",
                  nullptr,
                  [](World &w) {
                    w.release_list = ekdxll(w.release_path.c_str(), &w.err);
                    return w.release_list != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  // A package list cut short by a node that could not be allocated: the
  // handle says so and its save refuses.
  list.back().accept_less = [](World &w, const std::string &) {
    // Uses the save as a probe: a shortened list is accepted only if saving this same handle gives
    // DADOZ_PARTIAL_LOAD. A load that lost entries without recording it would therefore not pass.
    return ekdxls(w.release_list, 1) == DADOZ_PARTIAL_LOAD;
  };
  list.push_back(
      {"ekdxlgl", loaded, [](World &w) { return ekdxlgl(w.release_list, &w.names, &w.count); }});
  // back() is the scenario pushed just above, so this line must directly follow that push_back. A
  // scenario added in between would receive the hook in its place.
  list.back().accept_less = handed_out_nothing;
  // Inserting a release has two codes for lack of memory, and neither is the DADOZ_NOMEM that the
  // rest of the family uses.
  list.push_back({"ekdxli",
                  loaded,
                  [](World &w) { return ekdxli(w.release_list, "R3"); },
                  {DADOZ_RELEASE_NAME_NOMEM, DADOZ_RELEASE_NOMEM}});
  list.push_back({"ekdxld", loaded, [](World &w) { return ekdxld(w.release_list, "r1"); }, nomem});
  using Getter = std::int32_t (*)(ekdx_release *, const char *, char **);
  using Setter = std::int32_t (*)(ekdx_release *, const char *, const char *);
  // The item is part of the row because the fields in the table belong to two kinds of item: the
  // first three rows address "R1", the others "P1".
  struct Field {
    const char *name;
    Getter get;
    Setter set;
    const char *item;
  };
  static const Field fields[] = {
      {"d", ekdxlgd, ekdxlsd, "R1"},       {"v", ekdxlgv, ekdxlsv, "R1"},
      {"pn", ekdxlgpn, ekdxlspn, "R1"},    {"pd", ekdxlpgd, ekdxlpsd, "P1"},
      {"pv", ekdxlpgv, ekdxlpsv, "P1"},    {"po", ekdxlpgo, ekdxlpso, "P1"},
      {"pov", ekdxlpgov, ekdxlpsov, "P1"}, {"pm", ekdxlpgm, ekdxlpsm, "P1"},
      {"pl", ekdxlpgl, ekdxlpsl, "P1"}};
  for (const Field &f : fields) {
    Getter get = f.get;
    Setter set = f.set;
    const char *item = f.item;
    const std::string letters = f.name;
    // Rebuilds the exported name from the letters. A leading p normally belongs before the g or s:
    // "pov" gives "ekdxlp" + "g" + "ov", which is ekdxlpgov. "pn" is the exception, since its
    // functions are ekdxlgpn and ekdxlspn, so it keeps the short prefix.
    const std::string prefix = letters[0] == 'p' && letters != "pn" ? "ekdxlp" : "ekdxl";
    // Drops the p that went into the prefix; otherwise "pd" would give ekdxlpgpd and not ekdxlpgd.
    const std::string field = letters[0] == 'p' && letters != "pn" ? letters.substr(1) : letters;
    list.push_back({prefix + "g" + field, loaded,
                    [get, item](World &w) { return get(w.release_list, item, &w.out); }});
    list.back().accept_less = handed_out_nothing;
    // The setter does list DADOZ_NOMEM, since it returns a failed copy as a code, so it needs no
    // accept_less hook.
    list.push_back({prefix + "s" + field, loaded,
                    [set, item](World &w) { return set(w.release_list, item, "New text"); },
                    nomem});
  }
  list.push_back({"ekdxlgp", loaded,
                  [](World &w) { return ekdxlgp(w.release_list, "R1", &w.names, &w.count); }});
  list.back().accept_less = handed_out_nothing;
  list.push_back({"ekdxlsp", loaded,
                  [](World &w) {
                    // Mixes a name in the usual case, one that no other scenario mentions and one
                    // in lower case. The count passed below must stay equal to the length of this
                    // array.
                    static const char *const sections[] = {"P2", "P9", "p1"};
                    return ekdxlsp(w.release_list, "R2", sections, 3);
                  },
                  nomem});
  // Unlike the saves of the first three families, this one takes a second argument and has its own
  // codes: DADOZ_NOMEM for memory and DADOZ_PRODUCT_SAVE_FAILED for file operations.
  list.push_back({"ekdxls",
                  changed,
                  [](World &w) { return ekdxls(w.release_list, 1); },
                  {DADOZ_NOMEM},
                  {DADOZ_PRODUCT_SAVE_FAILED}});
  list.push_back({"ekdxlr", loaded, [](World &w) {
                    const std::int32_t code = ekdxlr(w.release_list);
                    w.release_list = nullptr;
                    return code;
                  }});
}

// Adds the overlay family, built like the release family: getters report a failed copy through
// empty outputs, setters through DADOZ_NOMEM. Here the load has no accept_less hook, so a
// shortened list is not excused.
inline void add_overlay_scenarios(std::vector<Scenario> &list) {
  auto loaded = [](World &w) { w.load_overlay(); };
  auto changed = [](World &w) {
    w.load_overlay();
    ekdxoi(w.overlay, "Third");
  };
  const std::set<std::int32_t> nomem = {DADOZ_NOMEM};
  list.push_back({"ekdxol",
                  nullptr,
                  [](World &w) {
                    w.overlay = ekdxol(w.overlay_path.c_str(), &w.err);
                    return w.overlay != nullptr ? DADOZ_OK : kNullHandle;
                  },
                  {kNullHandle},
                  {kNullHandle}});
  list.push_back(
      {"ekdxogl", loaded, [](World &w) { return ekdxogl(w.overlay, &w.names, &w.count); }});
  list.back().accept_less = handed_out_nothing;
  list.push_back({"ekdxoi", loaded, [](World &w) { return ekdxoi(w.overlay, "Third"); }, nomem});
  list.push_back({"ekdxod", loaded, [](World &w) { return ekdxod(w.overlay, "base"); }, nomem});
  list.push_back({"ekdxogd", loaded, [](World &w) { return ekdxogd(w.overlay, "Extra", &w.out); }});
  list.back().accept_less = handed_out_nothing;
  list.push_back(
      {"ekdxosd", loaded, [](World &w) { return ekdxosd(w.overlay, "Extra", "New"); }, nomem});
  list.push_back(
      {"ekdxogm", loaded, [](World &w) { return ekdxogm(w.overlay, "Base", &w.names, &w.count); }});
  list.back().accept_less = handed_out_nothing;
  // Besides the load, this is the one overlay call that passes an error text.
  list.push_back({"ekdxosm", loaded,
                  [](World &w) {
                    static const char *const products[] = {"P7", "P8"};
                    return ekdxosm(w.overlay, "Base", products, 2, &w.err);
                  },
                  nomem});
  list.push_back({"ekdxos",
                  changed,
                  [](World &w) { return ekdxos(w.overlay, 1); },
                  {DADOZ_NOMEM},
                  {DADOZ_PRODUCT_SAVE_FAILED}});
  list.push_back({"ekdxor", loaded, [](World &w) {
                    const std::int32_t code = ekdxor(w.overlay);
                    w.overlay = nullptr;
                    return code;
                  }});
}

// The lifecycle: ekdxin from a library that is not set up, and the memory
// hand-over.
inline void add_lifecycle_scenarios(std::vector<Scenario> &list) {
  // The setup undoes the set-ups already made, one ekdxds for each, so that ekdxin does its full
  // work and not just a repeated set-up. A failed allocation may surface as DADOZ_IO, so that code
  // is in both sets.
  list.push_back({"ekdxin",
                  [](World &) {
                    while (library_setup_count() != 0) ekdxds();
                  },
                  [](World &) { return ekdxin(); },
                  {DADOZ_LIST_SHORT, DADOZ_NOMEM, DADOZ_IO},
                  {DADOZ_IO, DADOZ_MESSAGE_FILE}});
  // The setup adds one more ekdxin, which the call under test then takes back, leaving the
  // fixture's own set-up in place.
  list.push_back({"ekdxds", [](World &) { ekdxin(); }, [](World &) { return ekdxds(); }});
  list.push_back({"ekdxgm",
                  nullptr,
                  [](World &w) {
                    w.out = static_cast<char *>(ekdxgm(16));
                    if (w.out == nullptr) return kNullHandle;
                    // Fresh memory has no defined content, so it is ended at once to make w.out a
                    // valid empty text.
                    w.out[0] = '\0';
                    return DADOZ_OK;
                  },
                  {kNullHandle}});
}

}  // namespace scenarios

// Builds the full list for parameterised tests. Building it calls no library function; the calls
// sit in lambdas that run later. The names become test names, so they must be unique and consist
// of letters, digits and underscores.
inline std::vector<Scenario> all_scenarios() {
  std::vector<Scenario> list;
  scenarios::add_lifecycle_scenarios(list);
  scenarios::add_product_scenarios(list);
  scenarios::add_map_scenarios(list);
  scenarios::add_registry_scenarios(list);
  scenarios::add_release_scenarios(list);
  scenarios::add_overlay_scenarios(list);
  return list;
}

}  // namespace dadoz::reliability
