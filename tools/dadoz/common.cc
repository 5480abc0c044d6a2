#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli.h"
#include "fields.h"

namespace dadoz_cli {

std::string take(char *text) {
  std::string s = text != nullptr ? text : "";
  ekdxfm(text);
  return s;
}

std::vector<std::string> take_all(char **names, std::uint16_t count) {
  std::vector<std::string> out;
  if (names == nullptr) return out;
  for (std::uint16_t i = 0; i < count; ++i) out.push_back(take(names[i]));
  ekdxfm(names);
  return out;
}

int library_failure(const std::string &what, std::int32_t code, char *err) {
  std::string text = take(err);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) {
    std::cerr << "dadoz: " << what << " (code " << code << ")\n";
  } else {
    std::cerr << "dadoz: " << what << ": " << text << " (code " << code << ")\n";
  }
  return kExitLibrary;
}

namespace {

// The text a load failed with (the load functions give a text but no return
// code), without its line end; `without_text` when it gave none.
std::string load_error_text(char *err, const char *without_text) {
  std::string text = take(err);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty() && without_text != nullptr) text = without_text;
  return text.empty() ? "" : ": " + text;
}

}  // namespace

int load_failure(const std::string &path, char *err, const char *without_text) {
  return fail(kExitLibrary, "cannot load " + path + load_error_text(err, without_text));
}

int save_failure(std::int32_t code) {
  const char *why = "the file cannot be written";
  switch (code) {
    case DADOZ_FILE_STATUS:
      why = "the file's status cannot be read";
      break;
    case DADOZ_FILE_CHANGED:
      why = "another program changed the file since it was loaded";
      break;
    case DADOZ_PRODUCT_SAVE_FAILED:
      why = "the file changed since it was loaded, or it cannot be written";
      break;
    case DADOZ_UNWRITABLE_VALUE:
      why = "a value cannot be written in this file's format (nothing was written)";
      break;
    case DADOZ_PARTIAL_LOAD:
      why = "the file was not wholly read; saving would lose its end (nothing was written)";
      break;
    case 5:
      why = "out of memory";
      break;
    case 27:
      why = "access denied";
      break;
    default:
      break;
  }
  std::cerr << "dadoz: save failed: " << why << " (code " << code << ")\n";
  return kExitLibrary;
}

int saved(std::int32_t code) {
  return code == 0 ? kExitOk : save_failure(code);
}

int staged_load_failure(const std::string &json_path, char *err, const char *without_text) {
  return fail(kExitData, json_path + ": the file written from it does not load" +
                             load_error_text(err, without_text));
}

int staged_save_failure(const std::string &json_path, std::int32_t code) {
  if (code != DADOZ_UNWRITABLE_VALUE) return save_failure(code);
  return fail(kExitData, json_path + ": a value cannot be written in this file's format (code " +
                             std::to_string(code) + ")");
}

bool is_name(const std::string &s) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (s.empty() || s.size() > 2048 || !letter(s[0])) return false;
  for (char c : s) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  const std::string u = upper(s);
  return u != "IF" && u != "ELSE" && u != "WHILE" && u != "MARK" && u != "TRUE" && u != "FALSE";
}

std::string not_a_name(const std::string &s) {
  return "\"" + s +
         "\" is not a name (a letter or \"_\", then letters, digits and \"_\"; not a keyword)";
}

int fail(int code, const std::string &text) {
  std::cerr << "dadoz: " << text << "\n";
  return code;
}

int usage_failure(const char *usage) {
  return fail(kExitUsage, std::string("usage: ") + usage);
}

bool read_text(const std::string &path, std::string *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Through the stream's own reads, which turn a read error into its bad
  // state (an iterator over its buffer would let the error escape).
  out->clear();
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    out->append(block, static_cast<std::size_t>(in.gcount()));
  }
  return !in.bad();
}

bool write_text(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

namespace {

// The file a path names: a symbolic link followed to its end, or to the
// path its last link names when that is not there yet.
std::filesystem::path through_links(const std::filesystem::path &target) {
  namespace fs = std::filesystem;
  fs::path p = target;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return target;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return target;
}

}  // namespace

// The new file is made beside the file the target names, so that it can be
// renamed over it (a link to another directory or file system stays a link).
Staged::Staged(const std::string &target) : target_(target) {
  namespace fs = std::filesystem;
  const fs::path t(target);
  file_ = through_links(t).string();
  path_ = unused_beside(file_, t.extension().string());
}

std::string unused_beside(const std::string &file, const std::string &extension) {
  namespace fs = std::filesystem;
  const fs::path f(file);
  const fs::path dir = f.has_parent_path() ? f.parent_path() : fs::path(".");
  // A short name: the new path must be no longer than the file's (a
  // registry's whole path has a length limit), so ".~N" takes the stem's
  // place, whatever the file's stem is but one or two characters.
  for (unsigned i = 0;; ++i) {
    fs::path p = dir / (".~" + std::to_string(i) + extension);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) return p.string();
  }
}

Staged::~Staged() {
  std::error_code ec;
  if (!committed_) std::filesystem::remove(path_, ec);
}

int Staged::write(const std::string &text) {
  return write_text(path_, text) ? kExitOk : fail(kExitData, "cannot write beside " + target_);
}

int Staged::commit() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // As the library's saves: a link stays a link and the file it names is
  // replaced, and the new file keeps the old one's permission bits (and, on
  // POSIX, its owner and group where that may be given).
  const fs::path file = file_;
  const fs::file_status old = fs::status(file, ec);
  if (fs::is_regular_file(old)) {
#if !defined(_WIN32)
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && ::chown(path_.c_str(), st.st_uid, st.st_gid) != 0) {
      static_cast<void>(::chown(path_.c_str(), static_cast<uid_t>(-1), st.st_gid));
    }
#endif
    fs::permissions(path_, old.permissions(), fs::perm_options::replace, ec);
    if (ec) return fail(kExitData, "cannot replace " + target_);
  }
  fs::rename(path_, file, ec);
  if (ec) return fail(kExitData, "cannot replace " + target_);
  committed_ = true;
  return kExitOk;
}

bool equal_fold(const std::string &a, const std::string &b) {
  return upper(a) == upper(b);
}

std::string upper(std::string s) {
  for (char &c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return s;
}

std::vector<std::string> split_commas(const std::string &s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::vector<std::string> list_args(const Args &a, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < a.pos.size(); ++i) {
    for (const std::string &s : split_commas(a.pos[i])) out.push_back(s);
  }
  return out;
}

std::string join(const std::vector<std::string> &items, const char *sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

std::string counted(std::size_t n, const std::string &noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string pad(const std::string &s, std::size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

void print_table(const std::vector<std::vector<std::string>> &rows) {
  std::vector<std::size_t> widths;
  for (const auto &row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto &row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += c + 1 < row.size() ? pad(row[c], widths[c]) + "  " : row[c];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::cout << line << "\n";
  }
}

int read_json(const std::string &path, Json *doc) {
  std::string text;
  if (!read_text(path, &text)) return fail(kExitData, "cannot read " + path);
  std::string error;
  if (!json_parse(text, doc, &error)) return fail(kExitData, path + ": " + error);
  return kExitOk;
}

const Json *array_member(const Json &o, const std::string &key) {
  const Json *v = o.type == Json::Type::object ? o.get(key) : nullptr;
  return v != nullptr && v->type == Json::Type::array ? v : nullptr;
}

bool json_text(const Json &o, const std::string &key, std::string *out, std::string *error) {
  const Json *v = o.get(key);
  if (v == nullptr || v->type != Json::Type::string) {
    *error = "\"" + key + "\" must be a string";
    return false;
  }
  *out = v->text;
  return true;
}

bool json_bool(const Json &o, const std::string &key, bool *out, std::string *error) {
  const Json *v = o.get(key);
  if (v == nullptr || v->type != Json::Type::boolean) {
    *error = "\"" + key + "\" must be true or false";
    return false;
  }
  *out = v->boolean;
  return true;
}

bool json_number(const Json &o, const std::string &key, std::string *out, std::string *error) {
  const Json *v = o.get(key);
  if (v == nullptr || v->type != Json::Type::number || v->number < 0 || v->number > 4294967295.0 ||
      v->number != static_cast<double>(static_cast<std::uint64_t>(v->number))) {
    *error = "\"" + key + "\" must be a whole number from 0 to 4294967295";
    return false;
  }
  *out = std::to_string(static_cast<std::uint64_t>(v->number));
  return true;
}

bool json_texts(const Json &o, const std::string &key, std::vector<std::string> *out,
                std::string *error) {
  const Json *v = o.get(key);
  if (v == nullptr || v->type != Json::Type::array) {
    *error = "\"" + key + "\" must be an array of strings";
    return false;
  }
  out->clear();
  for (const Json &item : v->items) {
    if (item.type != Json::Type::string) {
      *error = "\"" + key + "\" must be an array of strings";
      return false;
    }
    out->push_back(item.text);
  }
  return true;
}

int named_twice(const std::string &item, const char *reached) {
  return fail(kExitData,
              item + " is named twice; the interface reaches only " + std::string(reached));
}

int write_output(const std::string &path, const std::string &text) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return write_text(path, text) ? kExitOk : fail(kExitData, "cannot write " + path);
  Staged temp(path);
  if (!write_text(temp.path(), text)) return fail(kExitData, "cannot write " + path);
  return temp.commit();
}

int write_export(const Args &a, const Json &doc) {
  const std::string text = json_write(doc);
  if (a.output.empty()) {
    std::cout << text;
    return kExitOk;
  }
  return write_output(a.output, text);
}

bool quotable(const std::string &s) {
  return s.find('"') == std::string::npos && s.find("\r\n") == std::string::npos;
}

Json number_json(const std::string &text, bool present) {
  if (!present) return Json();
  return Json::of(std::strtod(text.c_str(), nullptr));
}

std::string shown(const std::string &v) {
  if (v == "TRUE") return "yes";
  if (v == "FALSE") return "no";
  return v;
}

Json field_json(char type, const std::string &v, bool present) {
  if (type == 'n') return number_json(v, present);
  if (type == 'b') return Json::of(v == "TRUE");
  return present ? Json::of(v) : Json();
}

}  // namespace dadoz_cli
