// msgc: the message compiler. Builds binary message files (".MSB") from
// message sources, and prints a message file back as source.
//
//   msgc [--per-block N] -o FILE SOURCE       one source into FILE
//   msgc [--per-block N] -d DIR SOURCE...     each source into DIR, named by
//                                             its facility and language
//                                             (e.g. DIR/eknUS.MSB)
//   msgc --dump FILE                          FILE as source, on stdout
//
// The source format is described in docs/messages.md.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "messages/message_compiler.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: msgc [--per-block N] -o FILE SOURCE\n"
               "       msgc [--per-block N] -d DIR SOURCE...\n"
               "       msgc --dump FILE\n");
  return 2;
}

bool read_file(const std::string &path, std::string *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file(const std::string &path, const std::vector<unsigned char> &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

// Compiles `source_path`; writes to `output`, or into `directory` under the
// source's own name when `output` is empty.
bool compile(const std::string &source_path, const std::string &output,
             const std::string &directory, std::size_t per_block) {
  std::string text;
  if (!read_file(source_path, &text)) {
    std::fprintf(stderr, "msgc: cannot read %s\n", source_path.c_str());
    return false;
  }
  dadoz::MessageSource source;
  std::string error;
  if (!dadoz::message_source_parse(text, &source, &error)) {
    std::fprintf(stderr, "%s: %s\n", source_path.c_str(), error.c_str());
    return false;
  }
  std::vector<unsigned char> image;
  if (!dadoz::message_file_build(source, per_block, &image, &error)) {
    std::fprintf(stderr, "%s: %s\n", source_path.c_str(), error.c_str());
    return false;
  }
  const std::string path =
      !output.empty() ? output : directory + "/" + dadoz::message_file_output_name(source);
  if (!write_file(path, image)) {
    std::fprintf(stderr, "msgc: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

int dump(const std::string &path) {
  std::string data;
  if (!read_file(path, &data)) {
    std::fprintf(stderr, "msgc: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string source;
  std::string error;
  if (!dadoz::message_file_dump(reinterpret_cast<const unsigned char *>(data.data()), data.size(),
                                path, &source, &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::fwrite(source.data(), 1, source.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  std::string output;
  std::string directory;
  std::size_t per_block = 0;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dump") {
      if (i + 2 != argc) return usage();
      return dump(argv[i + 1]);
    }
    if ((arg == "-o" || arg == "-d" || arg == "--per-block") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "-o") {
        output = value;
      } else if (arg == "-d") {
        directory = value;
      } else {
        char *end = nullptr;
        const unsigned long n = std::strtoul(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || n == 0 || n > 84) {
          std::fprintf(stderr, "msgc: --per-block takes 1 to 84\n");
          return 2;
        }
        per_block = n;
      }
      continue;
    }
    if (!arg.empty() && arg[0] == '-') return usage();
    sources.push_back(arg);
  }
  if (sources.empty() || output.empty() == directory.empty()) return usage();
  if (!output.empty() && sources.size() != 1) return usage();
  for (const std::string &source : sources) {
    if (!compile(source, output, directory, per_block)) return 1;
  }
  return 0;
}
