// Helpers shared by the value-syntax tests: a runtime with a file's tables,
// temporary directories and files, and tokens described as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "runtime/runtime.h"
#include "support/temp_dir.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

namespace dadoz::testing {

inline void write_file(const std::string &path, const std::string &contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The four parts of a native path, in the library's Windows form.
inline PathParts parts_of(std::string native) {
  for (char &c : native) {
    if (c == '/') c = '\\';
  }
  return path_split(native.c_str());
}

// A context with the tables a file function gives its token stream.
class Runtime {
 public:
  Runtime() {
    context = context_create();
    names = namespace_create(context, nullptr, kNamespaceBuckets);
    quoted = symtab_create(context, kQuotedSymbolBuckets);
  }
  ~Runtime() {
    namespace_release(context, names, string_release_value, value_release);
    symtab_release(context, quoted, string_release_value);
    context_release(context);
  }
  Runtime(const Runtime &) = delete;
  Runtime &operator=(const Runtime &) = delete;

  Context *context;
  Namespace *names;
  SymbolTable *quoted;
};

// A token as text: "end", "error", "too-long", "bad-number", "push-back",
// "[" ... "mark" for punctuation and keywords, "op:+" ... for operators,
// "true"/"false", "'sym", "#12", "\"text\"" (or "%\"text\"" with a percent),
// "name:abc", and "none" for a token without kind.
inline std::string describe(Context *context, Value token) {
  static const char *const kPunct[] = {"[", "]", "{", "}",  "(",    ")",     ":",   "=",
                                       ",", ";", ".", "if", "else", "while", "mark"};
  static const char *const kOps[] = {"+", "-",  "*",  "/",  "==", "!=", "<",
                                     ">", "&&", "||", "^^", "&",  "|",  "^"};
  Value payload = unbox(token);
  auto small = reinterpret_cast<std::uintptr_t>(payload);
  switch (token_kind_of(token)) {
    case TokenKind::None:
      return "none";
    case TokenKind::End:
      return "end";
    case TokenKind::Error:
      return "error";
    case TokenKind::TooLong:
      return "too-long";
    case TokenKind::BadNumber:
      return "bad-number";
    case TokenKind::PushBackFailed:
      return "push-back";
    case TokenKind::Punctuation:
      return small < 15 ? kPunct[small] : "punct?";
    case TokenKind::Operator:
      return small < 14 ? std::string("op:") + kOps[small] : "op?";
    case TokenKind::Boolean:
      return small ? "true" : "false";
    case TokenKind::QuotedSymbol:
      return "'" + std::string(string_text(context, static_cast<String *>(payload)));
    case TokenKind::Number:
      return "#" + std::to_string(static_cast<Number *>(payload)->value);
    case TokenKind::String:
      return "\"" + std::string(string_text(context, static_cast<String *>(payload))) + "\"";
    case TokenKind::StringWithPercent:
      return "%\"" + std::string(string_text(context, static_cast<String *>(payload))) + "\"";
    case TokenKind::Name:
      return "name:" + std::string(string_text(context, static_cast<String *>(payload)));
  }
  return "?";
}

// Every token of the stream up to and including the end token (or a token
// without kind), described; each token is released after it is described.
inline std::vector<std::string> drain(Runtime &rt, TokenStream *stream, std::size_t max = 1000000) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < max; ++i) {
    Value token = token_next(rt.context, stream);
    out.push_back(describe(rt.context, token));
    bool last = token_is_end(rt.context, token) || token_is_none(rt.context, token);
    token_release(rt.context, token);
    if (last) break;
  }
  return out;
}

}  // namespace dadoz::testing
