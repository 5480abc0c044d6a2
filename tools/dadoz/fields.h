// The fields of the record kinds (products, map components, registry
// entries) as tables: each kind lists its fields with the library's getter
// and setter for each, and the commands walk the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <string>

#include "cli.h"

namespace dadoz_cli {

// One field; Get and Set are the types of the kind's getters and setters.
template <class Get, class Set>
struct FieldOf {
  const char *word;     // its name on the command line and in the JSON form
  const char *letters;  // the library's letters for it
  Get get;
  Set set;
  char type;  // 'n' number, 'a' name, 's' text, 'b' flag
};

// The field called `w` (by its word or its letters), or null.
template <class F, std::size_t N>
const F *field_named(const F (&fields)[N], const std::string &w) {
  for (const F &f : fields) {
    if (w == f.word || w == f.letters) return &f;
  }
  return nullptr;
}

// The words of the fields, for messages: "number, parent, ...".
template <class F, std::size_t N>
std::string field_words(const F (&fields)[N]) {
  std::string s;
  for (const F &f : fields) s += std::string(s.empty() ? "" : ", ") + f.word;
  return s;
}

// A value as show prints it: the flags TRUE and FALSE as yes and no.
std::string shown(const std::string &v);

// A field's value in the JSON form: a number as a number and a text as a
// string (null when absent), a flag as true or false.
Json field_json(char type, const std::string &v, bool present);

// The kinds whose items are found by name (products, registry entries):
// their getters and setters take the handle and the item's name.
template <class H>
using NamedField = FieldOf<std::int32_t (*)(H *, const char *, char **, char **),
                           std::int32_t (*)(H *, const char *, const char *, char **)>;

// Gets field `f` of item `name`; false when the item lacks it or there is no
// such item, with the library's code and text.
template <class H>
bool get_field(H *h, const std::string &name, const NamedField<H> &f, std::string *out,
               std::int32_t *code, std::string *error) {
  char *text = nullptr;
  char *err = nullptr;
  *code = f.get(h, name.c_str(), &text, &err);
  if (*code != 0) {
    *error = take(err);
    ekdxfm(text);
    return false;
  }
  *out = take(text);
  return true;
}

// show: the field as the table prints it, "-" when absent.
template <class H>
std::string shown_field(H *h, const std::string &name, const NamedField<H> &f) {
  std::string v;
  std::string e;
  std::int32_t code = 0;
  return get_field(h, name, f, &v, &code, &e) ? shown(v) : "-";
}

// get: prints the field, or says why not.
template <class H>
int print_field(H *h, const std::string &name, const NamedField<H> &f) {
  char *text = nullptr;
  char *err = nullptr;
  const std::int32_t code = f.get(h, name.c_str(), &text, &err);
  if (code != 0) {
    ekdxfm(text);
    return library_failure("cannot get " + std::string(f.word) + " of " + name, code, err);
  }
  std::cout << take(text) << "\n";
  return kExitOk;
}

// set: sets the field, or says why not.
template <class H>
int set_field(H *h, const std::string &name, const NamedField<H> &f, const std::string &value) {
  char *err = nullptr;
  const std::int32_t code = f.set(h, name.c_str(), value.c_str(), &err);
  if (code != 0)
    return library_failure("cannot set " + std::string(f.word) + " of " + name, code, err);
  return kExitOk;
}

// insert: sets those of the fields `words` that are given as options
// (--WORD VALUE), for the fields the kind's insert function does not take.
template <class H, std::size_t N>
int set_options(H *h, const std::string &name, const Args &a, const NamedField<H> (&fields)[N],
                std::initializer_list<const char *> words) {
  char *err = nullptr;
  for (const char *w : words) {
    if (!a.has(w)) continue;
    const std::int32_t code = field_named(fields, w)->set(h, name.c_str(), a.opt(w).c_str(), &err);
    if (code != 0) return library_failure(std::string("cannot set ") + w, code, err);
  }
  return kExitOk;
}

// export: adds the fields of item `name` to `o`, all but `left_out`; a field
// the item lacks (the library's code `absent`) goes in as field_json gives an
// absent value. kExitLibrary after saying why when a getter fails otherwise.
template <class H, std::size_t N>
int add_fields(H *h, const std::string &name, const NamedField<H> (&fields)[N], std::int32_t absent,
               std::initializer_list<const char *> left_out, Json *o) {
  for (const NamedField<H> &f : fields) {
    bool skip = false;
    for (const char *w : left_out) skip = skip || std::string(w) == f.word;
    if (skip) continue;
    std::string v;
    std::string e;
    std::int32_t code = 0;
    const bool present = get_field(h, name, f, &v, &code, &e);
    if (!present && code != absent && code != DADOZ_NOT_FOUND)
      return fail(kExitLibrary, "cannot get " + std::string(f.word) + " of " + name + ": " + e);
    o->add(f.word, field_json(f.type, v, present));
  }
  return kExitOk;
}

}  // namespace dadoz_cli
