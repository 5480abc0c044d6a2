#include "scan.h"

#include <cstring>

#include "cli.h"

#include "frame/library.h"
#include "maps/map_records.h"
#include "platform/paths.h"
#include "runtime/cell.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/symbol_table.h"
#include "runtime/value_ops.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

namespace dadoz_cli {

namespace {

using dadoz::Context;
using dadoz::TokenKind;
using dadoz::Value;

// One step of a record layout.
enum class Want { number, name, string, boolean, flag, compress, list, optional_boolean };

const char *want_text(Want w) {
  switch (w) {
    case Want::number:
      return "a number";
    case Want::name:
      return "a name";
    case Want::string:
      return "a string";
    case Want::boolean:
      return "true or false";
    case Want::flag:
      return "true or false (or a string holding one of them)";
    case Want::compress:
      return "true, false or never";
    case Want::list:
      return "a list [name, ...]";
    case Want::optional_boolean:
      return "true or false";
  }
  return "";
}

struct Walker {
  Context *cx;
  dadoz::TokenStream *stream = nullptr;
  dadoz::Namespace *names = nullptr;
  dadoz::SymbolTable *quoted = nullptr;

  ~Walker() {
    dadoz::token_stream_close(cx, stream);
    if (names != nullptr)
      dadoz::namespace_release(cx, names, dadoz::string_release_value, dadoz::value_release);
    if (quoted != nullptr) dadoz::symtab_release(cx, quoted, dadoz::string_release_value);
  }

  static const char *punct_text(std::uintptr_t p) {
    static const char *const texts[] = {"[", "]", "{", "}",  "(",    ")",     ":",   "=",
                                        ",", ";", ".", "if", "else", "while", "mark"};
    return p < sizeof texts / sizeof texts[0] ? texts[p] : "?";
  }
  static const char *operator_text(std::uintptr_t p) {
    static const char *const texts[] = {"+", "-",  "*",  "/",  "==", "!=", "<",
                                        ">", "&&", "||", "^^", "&",  "|",  "^"};
    return p < sizeof texts / sizeof texts[0] ? texts[p] : "?";
  }

  // How a person reads the token.
  std::string describe(Value t) {
    const TokenKind k = static_cast<TokenKind>(dadoz::token_kind(cx, t));
    Value v = dadoz::unbox(t);
    switch (k) {
      case TokenKind::End:
        return "the end of the file";
      case TokenKind::Error:
        return "a character that starts no token";
      case TokenKind::TooLong:
        return "a token longer than 2048 characters";
      case TokenKind::BadNumber:
        return "a number too large for 32 bits";
      case TokenKind::PushBackFailed:
        return "an unreadable token";
      case TokenKind::Punctuation:
        return std::string("\"") + punct_text(reinterpret_cast<std::uintptr_t>(v)) + "\"";
      case TokenKind::Operator:
        return std::string("\"") + operator_text(reinterpret_cast<std::uintptr_t>(v)) + "\"";
      case TokenKind::Boolean:
        return v != nullptr ? "true" : "false";
      case TokenKind::QuotedSymbol:
        return "a quoted symbol";
      case TokenKind::Number:
        return "the number " + text_of(t);
      case TokenKind::String:
      case TokenKind::StringWithPercent:
        return "the string \"" + text_of(t) + "\"";
      case TokenKind::Name:
        return "the name " + text_of(t);
      default:
        return "nothing (out of memory)";
    }
  }

  std::string text_of(Value t) {
    const TokenKind k = static_cast<TokenKind>(dadoz::token_kind(cx, t));
    Value v = dadoz::unbox(t);
    if (k == TokenKind::Number) {
      char buf[dadoz::kNumberTextSize];
      dadoz::number_to_text(static_cast<const dadoz::Number *>(v), buf);
      return buf;
    }
    if (k == TokenKind::String || k == TokenKind::StringWithPercent || k == TokenKind::Name) {
      const char *s = dadoz::string_text(cx, static_cast<const dadoz::String *>(v));
      return s != nullptr ? s : "";
    }
    if (k == TokenKind::Boolean) return v != nullptr ? "true" : "false";
    return "";
  }

  TokenKind kind(Value t) { return static_cast<TokenKind>(dadoz::token_kind(cx, t)); }
  bool is_string(TokenKind k) {
    return k == TokenKind::String || k == TokenKind::StringWithPercent;
  }
};

// A flag written as a string: its text once "%%" is read as "%" must be
// true or false in any letter case (nothing is bound in a product file, so
// any other reference leaves a "%" in the text).
bool flag_text(const std::string &s, bool *value) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 1 < s.size() && s[i + 1] == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      return false;
    }
    out.push_back(s[i]);
  }
  for (char &c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (out == "true" || out == "false") {
    *value = out == "true";
    return true;
  }
  return false;
}

}  // namespace

ScanResult scan_file(const std::string &path, const std::string &kind, std::int32_t platform) {
  ScanResult r;
  Context *cx = dadoz::library_context();
  if (cx == nullptr) return r;
  Walker w{cx};
  w.names = dadoz::namespace_create(cx, nullptr, dadoz::kNamespaceBuckets);
  w.quoted = dadoz::symtab_create(cx, dadoz::kQuotedSymbolBuckets);
  if (w.names == nullptr || w.quoted == nullptr) return r;
  w.stream = dadoz::token_stream_open(cx, w.quoted, w.names, dadoz::path_split(path.c_str()));
  if (w.stream == nullptr) return r;
  r.opened = true;
  // A read error ends the tokens as the end of the file would: such a file
  // is one that cannot be read, not one that ends there.
  auto finish = [&] {
    if (dadoz::token_stream_read_failed(w.stream)) r.opened = false;
    return r;
  };

  std::vector<Want> layout;
  if (kind == "products") {
    layout = {Want::number, Want::name,   Want::name,   Want::string, Want::string,
              Want::string, Want::string, Want::number, Want::flag,   Want::flag,
              Want::flag,   Want::string, Want::string};
  } else if (kind == "registry") {
    layout = {Want::number, Want::name,   Want::name,    Want::string,
              Want::string, Want::string, Want::number,  Want::string,
              Want::list,   Want::string, Want::boolean, Want::optional_boolean};
  } else {
    // As the map reader: 0 is the code of the running system.
    if (platform == 0) platform = dadoz::default_platform_code();
    layout = {Want::string,  Want::string,   Want::string, Want::number, Want::boolean,
              Want::boolean, Want::compress, Want::number, Want::number};
    if (platform == 912 || platform == 615 || platform == 176) {
      layout.insert(layout.end(), {Want::number, Want::string, Want::string, Want::string});
    } else if (platform == 21) {
      layout.insert(layout.end(), {Want::string, Want::string});
    }
  }

  auto stop = [&](Value t, Want want, std::size_t record, std::uint32_t record_line) {
    r.stopped = true;
    r.line = dadoz::token_stream_token_line(w.stream);
    r.token = w.describe(t);
    r.expected = want_text(want);
    r.record = record;
    r.record_line = record_line;
    dadoz::token_release(cx, t);
  };

  const bool map = kind == "map";
  std::string group;
  for (;;) {
    Value t = dadoz::token_next(cx, w.stream);
    TokenKind k = w.kind(t);
    if (k == TokenKind::End) break;
    if (map) {
      // A group's name, or a component when a group is open.
      if (k == TokenKind::Name) {
        group = w.text_of(t);
        r.groups.push_back({group, dadoz::token_stream_token_line(w.stream)});
        continue;
      }
      if (!w.is_string(k) || group.empty()) {
        stop(t, group.empty() ? Want::name : Want::string, r.records.size() + 1,
             dadoz::token_stream_token_line(w.stream));
        if (group.empty())
          r.expected = "a group's name";
        else
          r.expected = "a group's name or a component's subgroup string";
        return finish();
      }
    }
    ScanRecord rec;
    rec.group = group;
    rec.line = dadoz::token_stream_token_line(w.stream);
    const std::size_t number = r.records.size() + 1;
    for (std::size_t f = 0; f < layout.size(); ++f) {
      if (f > 0) {
        t = dadoz::token_next(cx, w.stream);
        k = w.kind(t);
      }
      const Want want = layout[f];
      ScanValue v;
      v.line = dadoz::token_stream_token_line(w.stream);
      bool fits = false;
      switch (want) {
        case Want::number:
          fits = k == TokenKind::Number;
          v.kind = 'n';
          break;
        case Want::name:
          fits = k == TokenKind::Name;
          v.kind = 'a';
          break;
        case Want::string:
          fits = w.is_string(k);
          v.kind = 's';
          break;
        case Want::boolean:
        case Want::optional_boolean:
          fits = k == TokenKind::Boolean;
          v.kind = 'b';
          break;
        case Want::flag: {
          bool b = false;
          fits = k == TokenKind::Boolean || (w.is_string(k) && flag_text(w.text_of(t), &b));
          v.kind = k == TokenKind::Boolean ? 'b' : 's';
          break;
        }
        case Want::compress:
          if (k == TokenKind::Boolean) {
            fits = true;
            v.kind = 'b';
          } else if (k == TokenKind::Name) {
            std::string n = w.text_of(t);
            for (char &c : n) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            fits = n == "never";
            v.kind = 'b';
            v.text = "false";
          }
          break;
        case Want::list: {
          v.kind = 'l';
          if (!(k == TokenKind::Punctuation &&
                reinterpret_cast<std::uintptr_t>(dadoz::unbox(t)) == 0)) {
            break;
          }
          // [ ] or [ name , name ... ]
          bool need_name = false;
          for (;;) {
            dadoz::token_release(cx, t);
            t = dadoz::token_next(cx, w.stream);
            k = w.kind(t);
            const bool close = k == TokenKind::Punctuation &&
                               reinterpret_cast<std::uintptr_t>(dadoz::unbox(t)) == 1;
            if (close && !need_name) {
              fits = true;
              break;
            }
            if (k != TokenKind::Name) break;
            v.list.push_back(w.text_of(t));
            dadoz::token_release(cx, t);
            t = dadoz::token_next(cx, w.stream);
            k = w.kind(t);
            if (k == TokenKind::Punctuation &&
                reinterpret_cast<std::uintptr_t>(dadoz::unbox(t)) == 1) {
              fits = true;
              break;
            }
            if (!(k == TokenKind::Punctuation &&
                  reinterpret_cast<std::uintptr_t>(dadoz::unbox(t)) == 8)) {
              break;
            }
            need_name = true;
          }
          break;
        }
      }
      if (want == Want::optional_boolean && !fits) {
        // A record with one flag: the token starts the next record.
        dadoz::token_push_back(cx, w.stream);
        break;
      }
      if (!fits) {
        stop(t, want, number, rec.line);
        return finish();
      }
      if (v.text.empty() && v.kind != 'l') v.text = w.text_of(t);
      rec.values.push_back(std::move(v));
      dadoz::token_release(cx, t);
    }
    r.records.push_back(std::move(rec));
  }
  return finish();
}

int scan_whole(const std::string &path, const ScanResult &scan, const char *not_whole) {
  if (!scan.opened) return fail(kExitLibrary, "cannot read " + path);
  if (scan.stopped) {
    return fail(kExitNotWhole, path + " " + not_whole + " (line " + std::to_string(scan.line) +
                                   "); see dadoz check");
  }
  return kExitOk;
}

int not_read_back(const std::string &json_path, const char *record, const ScanResult &scan) {
  return fail(kExitData, json_path + ": " + record + " " + std::to_string(scan.record) +
                             " does not read back (" + scan.expected + " expected, " + scan.token +
                             " found)");
}

}  // namespace dadoz_cli
