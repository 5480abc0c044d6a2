// The fields of the record kinds (products, map components, registry
// entries) as tables: each kind lists its fields with the library's getter
// and setter for each, and the commands walk the table.
#pragma once

#include <cstddef>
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

// A value as show prints it: the flags TRUE and FALSE as yes and no.
std::string shown(const std::string &v);

// A field's value in the JSON form: a number as a number and a text as a
// string (null when absent), a flag as true or false.
Json field_json(char type, const std::string &v, bool present);

}  // namespace dadoz_cli
