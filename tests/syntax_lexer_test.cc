// The lexer: every token kind, delimiters, comments, limits and lines.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/text.h"
#include "syntax/lexer.h"
#include "syntax/token_stream_state.h"
#include "syntax_test_files.h"

namespace dadoz {
namespace {

using testing::describe;
using testing::drain;
using testing::Runtime;
using testing::TempDir;

class LexerTest : public ::testing::Test {
 protected:
  // Opens a stream on a file holding `text`.
  TokenStream *open(const std::string &text) {
    std::string path = dir_.file("input" + std::to_string(++files_) + ".txt");
    testing::write_file(path, text);
    TokenStream *stream =
        token_stream_open(rt_.context, rt_.quoted, rt_.names, testing::parts_of(path));
    EXPECT_NE(stream, nullptr);
    return stream;
  }

  std::vector<std::string> lex(const std::string &text) {
    TokenStream *stream = open(text);
    std::vector<std::string> tokens = drain(rt_, stream);
    token_stream_close(rt_.context, stream);
    return tokens;
  }

  TempDir dir_;
  Runtime rt_;
  int files_ = 0;
};

struct LexCase {
  std::string input;
  std::vector<std::string> tokens;  // without the final end token
};

TEST_F(LexerTest, TokensOfEveryKind) {
  const LexCase cases[] = {
      {"", {}},
      {"  \t\r\n ", {}},
      {"[ ] { } ( ) : = , ; .", {"[", "]", "{", "}", "(", ")", ":", "=", ",", ";", "."}},
      {"+ - * / < > == != && || ^^ & | ^",
       {"op:+", "op:-", "op:*", "op:/", "op:<", "op:>", "op:==", "op:!=", "op:&&", "op:||", "op:^^",
        "op:&", "op:|", "op:^"}},
      {"a=b", {"name:a", "=", "name:b"}},
      {"===", {"op:==", "="}},
      {"=", {"="}},
      {"&", {"op:&"}},
      {"|", {"op:|"}},
      {"^", {"op:^"}},
      {"&&&", {"op:&&", "op:&"}},
      {"a&b", {"name:a", "op:&", "name:b"}},
      {"!=x", {"op:!=", "name:x"}},
      {"!x y", {"error", "name:y"}},  // the x goes with the error
      {"!", {"error"}},
      {"if else while mark", {"if", "else", "while", "mark"}},
      {"Mark IF", {"mark", "if"}},
      {"TRUE False true", {"true", "false", "true"}},
      {"truex iff", {"name:truex", "name:iff"}},
      {"iF tRuE fAlSe ElSe wHiLe mArK", {"if", "true", "false", "else", "while", "mark"}},
      {"tru_ fals3 els9 whil_ mar_ i_ tr ma",
       {"name:tru_", "name:fals3", "name:els9", "name:whil_", "name:mar_", "name:i_", "name:tr",
        "name:ma"}},
      {"_a1 b_2", {"name:_a1", "name:b_2"}},
      {"12,13", {"#12", ",", "#13"}},
      {"0 007 4294967295", {"#0", "#7", "#4294967295"}},
      {"4294967296", {"bad-number"}},
      {"99999999999 1", {"bad-number", "#1"}},
      {"12ab 3", {"error", "name:b", "#3"}},
      {"12_", {"error"}},
      {"12%", {"error"}},
      {"12$ 5", {"error", "#5"}},
      {"12", {"#12"}},
      {"12]", {"#12", "]"}},
      {"a$b", {"error", "name:b"}},
      {"a%", {"error"}},
      {"a@", {"error"}},
      {"abc", {"name:abc"}},
      {"a/b", {"name:a", "op:/", "name:b"}},
      {"a/*x*/b", {"name:a", "name:b"}},
      {"a/**/b", {"name:a", "name:b"}},
      {"a/***/b", {"name:a", "name:b"}},
      {"/* * / */x", {"name:x"}},
      {"/*", {"error"}},
      {"/* never closed *", {"error"}},
      {"/", {"error"}},
      {"a /", {"name:a", "error"}},
      {"# comment\nx", {"name:x"}},
      {"x # comment without line feed", {"name:x"}},
      {"#", {}},
      {"x#y\nz", {"name:x", "name:z"}},
      {"\"hello world\"", {"\"hello world\""}},
      {"\"\"", {"\"\""}},
      {"\"50%\"", {"%\"50%\""}},
      {"\"a#b/*c\"", {"\"a#b/*c\""}},
      {"\"two\nlines\"", {"\"two\nlines\""}},
      {"\"never closed", {"error"}},
      {"\"x\"\"y\"", {"\"x\"", "\"y\""}},
      {"'sym 'a.b", {"'sym", "'a", ".", "name:b"}},
      {"'$%@x", {"'$%@x"}},
      {"'end", {"'end"}},
      {"'", {"'"}},
      {"' x", {"'", "name:x"}},
      {"$", {"error"}},
      {"% ? @ \\ ` ~", {"error", "error", "error", "error", "error", "error"}},
      {"\x80 \x01", {"error", "error"}},
      {"[a, 12, \"s\", true]", {"[", "name:a", ",", "#12", ",", "\"s\"", ",", "true", "]"}},
      {"a\r\nb", {"name:a", "name:b"}},
      {"\"x\r\ny\"", {"\"x\ny\""}},
      {"\"x\ry\"", {"\"x\ry\""}},
      // The end-of-file mark of old DOS text ends the file as its last byte
      // only.
      {"x\r\n\x1a", {"name:x"}},
      {"\x1a", {}},
      {"x \x1a", {"name:x"}},
      {"\x1a x", {"error", "name:x"}},
      {"\x1a\x1a", {"error"}},
  };
  for (const LexCase &c : cases) {
    std::vector<std::string> expected = c.tokens;
    expected.push_back("end");
    EXPECT_EQ(lex(c.input), expected) << "input: " << c.input;
  }
}

TEST_F(LexerTest, EndAndErrorTokensAreSharedBoxes) {
  TokenStream *stream = open("! !");
  Value a = token_next(rt_.context, stream);
  Value b = token_next(rt_.context, stream);
  Value end1 = token_next(rt_.context, stream);
  Value end2 = token_next(rt_.context, stream);
  EXPECT_EQ(a, b);
  EXPECT_EQ(end1, end2);
  EXPECT_TRUE(token_is_end(rt_.context, end1));
  token_stream_close(rt_.context, stream);
}

TEST_F(LexerTest, NamesAreAtomsOfTheNameSpaceWithoutRegardToCase) {
  TokenStream *stream = open("Abc ABC abc 'Q 'q");
  Value first = token_next(rt_.context, stream);
  Value second = token_next(rt_.context, stream);
  Value third = token_next(rt_.context, stream);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, third);
  EXPECT_STREQ(string_text(rt_.context, static_cast<String *>(unbox(first))), "Abc");
  EXPECT_EQ(type_of(first), ValueType::Atom);
  EXPECT_EQ(namespace_find_atom(rt_.context, rt_.names, "aBC"), unbox(first));
  // Quoted symbols go to the quoted-symbol table, not the name space.
  Value q1 = token_next(rt_.context, stream);
  Value q2 = token_next(rt_.context, stream);
  EXPECT_EQ(q1, q2);
  EXPECT_EQ(namespace_find_atom(rt_.context, rt_.names, "Q"), nullptr);
  token_stream_close(rt_.context, stream);
}

// The name space keeps the atoms met lately at hand, in fewer places than
// there are names here: each name, met again in another letter case and in
// another order, is still the one atom the name space holds for it.
TEST_F(LexerTest, NamesMetAgainAreTheirAtoms) {
  constexpr int kNames = 2000;
  std::string text;
  for (int i = 0; i < kNames; ++i) text += "name" + std::to_string(i) + " ";
  for (int i = kNames; i-- > 0;)
    text += "NAME" + std::to_string(i) + " n" + std::to_string(i) + " ";
  TokenStream *stream = open(text);
  std::vector<Value> atoms;
  for (int i = 0; i < kNames; ++i) atoms.push_back(unbox(token_next(rt_.context, stream)));
  for (int i = kNames; i-- > 0;) {
    const std::string name = "Name" + std::to_string(i);
    EXPECT_EQ(unbox(token_next(rt_.context, stream)), atoms[i]) << name;
    EXPECT_EQ(namespace_find_atom(rt_.context, rt_.names, name.c_str()), atoms[i]) << name;
    const Value fresh = unbox(token_next(rt_.context, stream));
    EXPECT_EQ(fresh,
              namespace_find_atom(rt_.context, rt_.names, ("N" + std::to_string(i)).c_str()));
  }
  EXPECT_TRUE(token_is_end(rt_.context, token_next(rt_.context, stream)));
  token_stream_close(rt_.context, stream);

  // Two names of one hash are two atoms.
  std::unordered_map<std::uint32_t, std::string> seen;
  std::string first;
  std::string second;
  for (int i = 0; second.empty() && i < 2000000; ++i) {
    std::string name = "c" + std::to_string(i);
    auto [at, fresh] = seen.emplace(text_fold_hash(name.c_str()), name);
    if (!fresh) {
      first = at->second;
      second = name;
    }
  }
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(lex(first + " " + second + " " + first),
            (std::vector<std::string>{"name:" + first, "name:" + second, "name:" + first, "end"}));
}

TEST_F(LexerTest, LimitOf2048Characters) {
  const std::string at_limit(2048, 'x');
  const std::string over(2049, 'x');
  const std::string digits_at_limit = std::string(2047, '0') + "7";
  const std::string digits_over(2049, '0');
  const LexCase cases[] = {
      {"\"" + at_limit + "\"", {"\"" + at_limit + "\""}},
      {"\"" + over + "\" 1", {"too-long", "#1"}},
      {"\"" + std::string(3000, 'y') + "\"z", {"too-long", "name:z"}},
      {at_limit + " 1", {"name:" + at_limit, "#1"}},
      {over + " 1", {"too-long", "#1"}},
      {"'" + at_limit, {"'" + at_limit}},
      {"'" + over + ",1", {"too-long", ",", "#1"}},
      {digits_at_limit + " 1", {"#7", "#1"}},
      {digits_over + " 1", {"bad-number", "#1"}},
  };
  for (const LexCase &c : cases) {
    std::vector<std::string> expected = c.tokens;
    expected.push_back("end");
    EXPECT_EQ(lex(c.input), expected) << "input starts: " << c.input.substr(0, 20);
  }
}

TEST_F(LexerTest, CountsLines) {
  TokenStream *stream = open("a\n\"x\ny\" # note\n/* one\ntwo */ b\r\n\nc");
  struct Expect {
    const char *token;
    std::uint32_t line;
  } expected[] = {{"name:a", 1}, {"\"x\ny\"", 2}, {"name:b", 5}, {"name:c", 7}, {"end", 7}};
  for (const Expect &e : expected) {
    Value token = token_next(rt_.context, stream);
    EXPECT_EQ(describe(rt_.context, token), e.token);
    EXPECT_EQ(token_stream_token_line(stream), e.line) << e.token;
    token_release(rt_.context, token);
  }
  EXPECT_EQ(token_stream_line(stream), 7u);
  token_stream_close(rt_.context, stream);
}

// A character taken with an error token still counts when it is a line
// feed: the tokens after it are on the lines they are.
TEST_F(LexerTest, ALineFeedTakenWithAnErrorTokenIsCounted) {
  const struct {
    const char *input;
    std::uint32_t line;  // of the name after the error
  } cases[] = {{"!\nb", 2}, {"!\r\nb", 2}, {"a !\n\nb", 3}, {"!x\nb", 2}};
  for (const auto &c : cases) {
    TokenStream *stream = open(c.input);
    Value token = nullptr;
    do {
      token_release(rt_.context, token);
      token = token_next(rt_.context, stream);
    } while (describe(rt_.context, token) != "name:b" && !token_is_end(rt_.context, token));
    EXPECT_EQ(describe(rt_.context, token), "name:b") << c.input;
    EXPECT_EQ(token_stream_token_line(stream), c.line) << c.input;
    token_release(rt_.context, token);
    token_stream_close(rt_.context, stream);
  }
}

// Strings are searched many bytes at a time: at every length, and with a
// line feed or a "%" at every place inside the string or just after it, the
// string ends at its quote, is marked for "%" only when one is inside, and
// the lines after it are counted right.
TEST_F(LexerTest, StringsOfEveryLengthAndPlace) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string body(length, 'q');
      if (at < length) body[at] = '%';
      // A "%" just after the string, in the next one.
      const std::string input = "\"" + body + "\"" + (at == length ? "\"%\"" : "") + "z";
      std::vector<std::string> expected = {(at < length ? "%\"" : "\"") + body + "\""};
      if (at == length) expected.push_back("%\"%\"");
      expected.insert(expected.end(), {"name:z", "end"});
      EXPECT_EQ(lex(input), expected) << input;

      // A line feed inside the string or just after it.
      std::string lines = body;
      if (at < length) lines[at] = '\n';
      TokenStream *stream = open("\"" + lines + "\"" + (at == length ? "\n" : " ") + "z");
      token_release(rt_.context, token_next(rt_.context, stream));
      Value name = token_next(rt_.context, stream);
      EXPECT_EQ(describe(rt_.context, name), "name:z") << length << " " << at;
      EXPECT_EQ(token_stream_token_line(stream), 2u) << length << " " << at;
      token_stream_close(rt_.context, stream);
    }
  }
}

// A string's text ends at a zero byte, so a string holding one (which no
// file of the syntax holds) is an error token, not a cut text: at every
// place, in the many-bytes-at-a-time search and where the string goes on
// past the end of a block. A zero just after the string is not in it.
TEST_F(LexerTest, AStringHoldingAZeroByteIsAnError) {
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string body(length, 'q');
      body[at] = '\0';
      EXPECT_EQ(lex("\"" + body + "\"z"), (std::vector<std::string>{"error", "name:z", "end"}))
          << length << " " << at;
    }
  }
  EXPECT_EQ(lex(std::string("\"q\"\0", 4)), (std::vector<std::string>{"\"q\"", "error", "end"}));
  const std::string block_end(65536 - 3, ' ');
  EXPECT_EQ(lex(block_end + std::string("\"ab\0cd\" z", 9)),
            (std::vector<std::string>{"error", "name:z", "end"}));
}

// Names are scanned many bytes at a time: at every length, a name ends at
// the first character that cannot continue it. A delimiter starts the next
// token; any other character (the neighbours of the letter and digit
// ranges, bytes from 128 up) is taken with an error token.
TEST_F(LexerTest, NamesOfEveryLengthEndAtTheFirstOtherCharacter) {
  const std::string letters = "aZ9_zA0m";
  const std::string tail = " x" + std::string(20, ' ');
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += letters[i % letters.size()];
    for (char delimiter : {' ', ',', ']', ':', '/', '[', '{', '\n'}) {
      std::vector<std::string> expected = {"name:" + name};
      const std::vector<std::string> rest = lex(std::string(1, delimiter) + tail);
      expected.insert(expected.end(), rest.begin(), rest.end());
      EXPECT_EQ(lex(name + delimiter + tail), expected) << length << " " << int{delimiter};
    }
    for (char other : {'@', '`', '$', '\\', '~', '\x7f', '\x80', '\xc1', '\xff'}) {
      const std::vector<std::string> expected = {"error", "name:x", "end"};
      EXPECT_EQ(lex(name + other + tail), expected) << length << " " << int{other};
    }
  }
}

// Numbers of up to seven digits are read eight bytes at a time: at every
// length, with leading zeros and with every digit, a number ends at the
// first character that is no digit (the neighbours of the digit range, and
// the digits' codes with the high bit set, among them), and has the value
// its digits spell; beyond the 32-bit range it is a bad number.
TEST_F(LexerTest, NumbersOfEveryLengthEndAtTheFirstOtherCharacter) {
  const std::string digit_runs[] = {"1234567890123", "9999999999999", "0000000000007",
                                    "4294967295000", "8060402000000"};
  const std::string tail = " x" + std::string(20, ' ');
  for (const std::string &run : digit_runs) {
    for (std::size_t length = 1; length <= run.size(); ++length) {
      const std::string number = run.substr(0, length);
      const unsigned long long value = std::stoull(number);
      const std::string token =
          value > 4294967295ull ? std::string("bad-number") : "#" + std::to_string(value);
      for (char delimiter : {' ', ',', ']', '/', ':', '\n', '\t'}) {
        std::vector<std::string> expected = {token};
        const std::vector<std::string> rest = lex(std::string(1, delimiter) + tail);
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(lex(number + delimiter + tail), expected) << number << " " << int{delimiter};
      }
      for (char other : {'a', '_', '%', '$', '\x7f', '\xb0', '\xb9', '\xba', '\xff'}) {
        const std::vector<std::string> expected = {"error", "name:x", "end"};
        EXPECT_EQ(lex(number + other + tail), expected) << number << " " << int{other};
      }
    }
  }
}

TEST_F(LexerTest, NoTokenWhenMemoryRunsOut) {
  const char *inputs[] = {"\"text\"", "name", "'sym", "123"};
  for (const char *input : inputs) {
    TokenStream *stream = open(input);
    alloc_testing::fail_at(1, true);
    Value token = lexer_next(rt_.context, stream);
    alloc_testing::fail_at(0);
    EXPECT_TRUE(token_is_none(rt_.context, token)) << input;
    token_stream_close(rt_.context, stream);
  }
}

}  // namespace
}  // namespace dadoz
