// dadoz: read, check, convert and edit the installer's data files from the
// command line. Every file command goes through the library's C interface
// (dadoz.h); only `check` and `msg` reach into the library's own lexer and
// message code, for what the interface does not report (positions in a file,
// message files as such).
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "messages/message_compiler.h"

namespace dadoz_cli {

namespace {

// Printed on standard error with the usage exit code when no command is given, but on standard
// output with success when help is asked for, so a script can tell the two apart.
const char kUsage[] =
    "usage: dadoz COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  show FILE                 a readable table of what the file holds\n"
    "  get FILE ITEM... FIELD    one field of one item\n"
    "  set FILE ITEM... FIELD VALUE   change one field, then save the file\n"
    "  insert FILE ITEM... [--FIELD VALUE]...   add an item, then save\n"
    "  delete FILE ITEM...       remove an item, then save\n"
    "  check FILE                is all of the file read? if not, where and why not\n"
    "  export FILE --json [-o OUT]   the file in its JSON form\n"
    "  import JSON FILE          write FILE from its JSON form\n"
    "  msg compile SOURCE OUT.MSB    compile a message source\n"
    "  msg dump FILE             print a message file as source\n"
    "  msg show NUMBER [--dir DIR]   the text of one message\n"
    "\n"
    "Options for the file commands:\n"
    "  --kind KIND     products, map, registry, releases or overlays; by default\n"
    "                  .prd, .map and .rgs name their kind, and a release or overlay\n"
    "                  file is known by its [General] or [Overlays] section\n"
    "  --platform N    maps: the platform code to read with (default 912)\n"
    "\n"
    "dadoz COMMAND --help shows the forms of one command. Exit codes: 0 done;\n"
    "1 the library refused (its text and code on standard error); 2 bad command\n"
    "line; 3 check: the file is not wholly read; 4 FILE does not exist, or a\n"
    "JSON or other file of the tool cannot be read, written or does not fit;\n"
    "5 not available for this kind.\n";

// Returns null for a word without a text of its own, and run() then reports an unknown command.
// The four edit commands never get here for --help, because run() sends them to edit_help() first.
// A new command needs an entry, or its --help is refused.
const char *command_help(const std::string &c) {
  if (c == "show")
    return "usage: dadoz show [--kind KIND] [--platform N] FILE\n"
           "Prints what the file holds as a table: products with their tree, a map's\n"
           "groups, subgroups and components, releases with their packages, overlays\n"
           "with their products.\n";
  if (c == "check")
    return "usage: dadoz check [--kind KIND] [--platform N] FILE\n"
           "Loads the file and says whether all of it was read. If not: the line and\n"
           "the token where reading stopped, what was expected there, and the record.\n"
           "Exit 0 when the whole file reads, 3 when it does not.\n";
  if (c == "export")
    return "usage: dadoz export [--kind KIND] [--platform N] FILE --json [-o OUT]\n"
           "Writes the file's JSON form (docs/cli.md) to standard output or OUT.\n";
  if (c == "import")
    return "usage: dadoz import [--kind KIND] JSON FILE\n"
           "Writes FILE (replacing it) from its JSON form, as the library writes it.\n"
           "The kind is the JSON's \"kind\" unless --kind is given.\n";
  if (c == "msg")
    return "usage: dadoz msg compile [--per-block N] SOURCE OUT.MSB\n"
           "       dadoz msg dump FILE\n"
           "       dadoz msg show [--dir DIR] NUMBER\n"
           "compile builds a message file from a message source (docs/messages.md);\n"
           "dump prints a message file back as source (compiling it gives the same\n"
           "bytes); show prints message NUMBER as the library gives it, from the\n"
           "message file the library finds; --dir DIR sets the variable VEZIDIZ, so\n"
           "DIR is searched after the working directory and ..\\dbs. Exit 1 when\n"
           "the message is not in the file (the library's fallback text is printed).\n";
  return nullptr;
}

// One text serves get, set, insert and delete, because the arguments that choose an item depend on
// the kind of file and not on the command.
void edit_help(const std::string &c) {
  std::cout << "usage: dadoz " << c << " [--kind KIND] FILE ...\n\n"
            << products_usage() << "\n"
            << maps_usage() << "\n"
            << releases_usage() << "\n"
            << overlays_usage() << "\n"
            << registry_usage();
}

// Both sides go through upper(), so "SETUP.PRD" ends with ".prd". The size test must come first:
// for a shorter string the subtraction would wrap round.
bool ends_with(const std::string &s, const char *suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && upper(s.substr(s.size() - n)) == upper(suffix);
}

// The kind of a file: its extension, else the sections of a release or
// overlay file.
std::string kind_of(const std::string &path) {
  // The extension decides without opening the file, so an insert into a product, map or registry
  // file that does not exist yet still gets its kind. Other names need a readable file.
  if (ends_with(path, ".prd")) return "products";
  if (ends_with(path, ".map")) return "map";
  if (ends_with(path, ".rgs")) return "registry";
  std::string text;
  if (!read_text(path, &text)) return "";
  std::size_t start = 0;
  // The first line that opens with either section name decides, and whatever follows the name on
  // the line is ignored. A last line without a newline sets end to the text size, so start passes
  // it and the loop stops.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t b = line.find_first_not_of(" \t");
    // Leading blanks and letter case do not count: "  [general]" becomes "[GENERAL]". A line of
    // blanks only has no first character to cut at, so it becomes empty here.
    line = b == std::string::npos ? "" : upper(line.substr(b));
    if (line.rfind("[GENERAL]", 0) == 0) return "releases";
    if (line.rfind("[OVERLAYS]", 0) == 0) return "overlays";
    start = end + 1;
  }
  // Empty stands for both an unreadable file and one with neither section; run() answers it by
  // asking for --kind.
  return "";
}

// Null means an unknown name. The caller words the error, since the name may come from the command
// line or from a JSON file, and the exit codes differ.
const Kind *kind_named(const std::string &k) {
  if (k == "products") return products_kind();
  if (k == "map") return maps_kind();
  if (k == "releases") return releases_kind();
  if (k == "overlays") return overlays_kind();
  if (k == "registry") return registry_kind();
  return nullptr;
}

// The subcommand is a.pos[0], so its own arguments start at a.pos[1] and the size tests count one
// more than the usage shows. run() calls this before the library is set up for compile and dump,
// and after it for show, which asks the library for its messages.
int msg_command(const Args &a) {
  if (a.pos.empty()) return fail(kExitUsage, command_help("msg"));
  const std::string &sub = a.pos[0];
  if (sub == "compile") {
    if (a.pos.size() != 3) return fail(kExitUsage, command_help("msg"));
    // Zero reaches message_file_build when the option is absent. A typed 0 is refused below, so
    // there zero only ever means "not given".
    std::size_t per_block = 0;
    if (a.has("per-block")) {
      char *end = nullptr;
      const std::string v = a.opt("per-block");
      per_block = std::strtoul(v.c_str(), &end, 10);
      // No digits at all leave end at the start, and "12x" leaves it on the x; both are refused.
      // "-1" is wrapped by strtoul to its largest value and fails the upper limit.
      if (end == v.c_str() || *end != '\0' || per_block == 0 || per_block > 84)
        return fail(kExitUsage, "--per-block takes 1 to 84");
    }
    std::string text;
    if (!read_text(a.pos[1], &text)) return fail(kExitData, "cannot read " + a.pos[1]);
    dadoz::MessageSource source;
    std::string error;
    if (!dadoz::message_source_parse(text, &source, &error))
      return fail(kExitData, a.pos[1] + ": " + error);
    std::vector<unsigned char> image;
    if (!dadoz::message_file_build(source, per_block, &image, &error))
      return fail(kExitData, a.pos[1] + ": " + error);
    // The string is built from a range, not from a C string, so zero bytes in the image are kept.
    return write_output(a.pos[2], std::string(image.begin(), image.end()));
  }
  if (sub == "dump") {
    if (a.pos.size() != 2) return fail(kExitUsage, command_help("msg"));
    std::string data;
    if (!read_text(a.pos[1], &data)) return fail(kExitData, "cannot read " + a.pos[1]);
    std::string source;
    std::string error;
    if (!dadoz::message_file_dump(reinterpret_cast<const unsigned char *>(data.data()), data.size(),
                                  a.pos[1], &source, &error))
      return fail(kExitData, a.pos[1] + ": " + error);
    std::cout << source;
    return kExitOk;
  }
  if (sub == "show") {
    if (a.pos.size() != 2) return fail(kExitUsage, command_help("msg"));
    char *end = nullptr;
    const unsigned long n = std::strtoul(a.pos[1].c_str(), &end, 10);
    // 0 and 65535 are both accepted. Trailing characters are refused, as for --per-block.
    if (end == a.pos[1].c_str() || *end != '\0' || n > 65535)
      return fail(kExitUsage, "NUMBER must be a message number from 0 to 65535");
    char *text = nullptr;
    const std::int32_t code =
        dadoz::error_text_fetch(dadoz::library_messages(), static_cast<std::int32_t>(n), &text);
    // The text is printed even when code is not zero, since it is then the fallback text; only the
    // exit code tells the difference. One trailing newline is dropped because the print adds one,
    // so a text with or without its own ends the same way.
    std::string s = take(text);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    std::cout << s << "\n";
    return code == 0 ? kExitOk : kExitLibrary;
  }
  return fail(kExitUsage, command_help("msg"));
}

// Options that take a value.
bool takes_value(const std::string &o) {
  return o != "json" && o != "help";
}

// A --NAME option the command does not take: a misspelled one would
// otherwise be dropped and the edit saved without it. `allowed` holds the
// names the command takes, separated by blanks.
int unknown_option(const Args &a, const std::string &allowed, const std::string &what) {
  // The blanks on both sides make the search match whole words: " siz " is not found in " source
  // size ", though "siz" alone would be.
  const std::string words = " " + allowed + " ";
  for (const auto &named : a.named) {
    if (words.find(" " + named.first + " ") == std::string::npos) {
      return fail(kExitUsage, "no option --" + named.first + " for " + what + "; see dadoz " +
                                  a.command + " --help");
    }
  }
  return kExitOk;
}

}  // namespace

// Works in stages whose order matters: split the arguments, answer --help, refuse misplaced
// options, run what needs no library, set the library up, then find the kind and call its command.
// Each stage returns at its first failure, so a bad command line is mostly caught before a file is
// loaded.
int run(int argc, char **argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  Args a;
  a.command = argv[1];
  if (a.command == "--help" || a.command == "-h" || a.command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  bool help = false;
  // Options and plain arguments may come in any order. Nothing is checked against the command yet,
  // except that values are present and --platform is a number.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Everything after a bare "--" is a plain argument, which lets set take a value that itself
    // begins with two dashes.
    if (arg == "--") {
      for (++i; i < argc; ++i) a.pos.push_back(argv[i]);
      break;
    }
    if (arg == "-o" && i + 1 < argc) {
      a.output = argv[++i];
      continue;
    }
    // Only two dashes make an option, so "-5" stays a plain argument and can be the VALUE of set.
    if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      std::string name = arg.substr(2);
      std::string value;
      const std::size_t eq = name.find('=');
      // The split is at the first equals sign: "--command=a=b" gives the name "command" and the
      // value "a=b". "--source=" gives an empty value, which still counts as given.
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
      } else if (takes_value(name)) {
        if (i + 1 >= argc) return fail(kExitUsage, "--" + name + " needs a value");
        // The next argument is taken whatever it looks like, even if it starts with dashes.
        value = argv[++i];
      }
      if (name == "help") {
        help = true;
      } else if (name == "json") {
        a.json = true;
      } else if (name == "kind") {
        a.kind = value;
      } else if (name == "platform") {
        char *end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number. The limits below catch values that fit a long long but not 32
        // bits, such as 3000000000.
        errno = 0;
        const long long p = std::strtoll(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || errno == ERANGE || p < INT32_MIN ||
            p > INT32_MAX)
          return fail(kExitUsage, "--platform takes a number from -2147483648 to 2147483647");
        a.platform = static_cast<std::int32_t>(p);
      } else {
        // Kept unchecked, because which names are allowed depends on the command and, for edits,
        // on the kind of file. An option given twice keeps its last value.
        a.named[name] = value;
      }
      continue;
    }
    a.pos.push_back(arg);
  }

  const std::string &c = a.command;
  const bool edit = c == "get" || c == "set" || c == "insert" || c == "delete";
  // Comes before the checks on arguments, so "dadoz get --help" works without a file.
  if (help) {
    if (edit) {
      edit_help(c);
      return kExitOk;
    }
    const char *h = command_help(c);
    if (h == nullptr) return fail(kExitUsage, "no command " + c + "; see dadoz --help");
    std::cout << h;
    return kExitOk;
  }
  // Options of export alone: any other command would go on without them.
  if (c != "export" && (a.json || !a.output.empty())) {
    return fail(kExitUsage, std::string("no option ") + (a.json ? "--json" : "-o") + " for " + c +
                                "; see dadoz " + c + " --help");
  }
  if (c == "msg") {
    const std::string sub = a.pos.empty() ? "" : a.pos[0];
    const int rc = unknown_option(a,
                                  sub == "compile" ? "per-block"
                                  : sub == "show"  ? "dir"
                                                   : "",
                                  "msg " + sub);
    if (rc != kExitOk) return rc;
  }
  // compile and dump must not wait for the set-up below, which fails when no message file is
  // found: a message file could then not be built where none exists.
  if (c == "msg" && !a.pos.empty() && a.pos[0] != "show") return msg_command(a);
  if (c == "msg" && a.has("dir")) {
    // The message file is searched first under the directory the variable
    // named like the product gives.
#if defined(_WIN32)
    _putenv_s("VEZIDIZ", a.opt("dir").c_str());
#else
    // The last argument replaces a value already in the environment. This has to happen before
    // ekdxin(), which already looks for a message file. The change lasts only for this process.
    setenv("VEZIDIZ", a.opt("dir").c_str(), 1);
#endif
  }
  if (!edit && c != "show" && c != "check" && c != "export" && c != "import" && c != "msg")
    return fail(kExitUsage, "no command " + c + "; see dadoz --help");
  // These commands take no named options; --kind, --platform, --json and -o are held in fields of
  // their own and so do not show up here. Edits are checked further down, once the kind is known.
  if (!edit && c != "msg") {
    if (const int rc = unknown_option(a, "", c); rc != kExitOk) return rc;
  }

  const std::int32_t up = ekdxin();
  if (up != 0) {
    return fail(kExitLibrary, "the library cannot be set up (code " + std::to_string(up) +
                                  (up == DADOZ_MESSAGE_FILE ? ": no message file found)" : ")"));
  }
  // The destructor shuts the library down on every return below. It is declared after the test of
  // up, so a failed set-up is not shut down.
  struct Down {
    ~Down() { ekdxds(); }
  } down;
  if (c == "msg") return msg_command(a);

  // Handled before the FILE checks because its first argument is the JSON and the file to write,
  // which may not exist yet, is the second.
  if (c == "import") {
    if (a.pos.size() != 2) return fail(kExitUsage, command_help("import"));
    std::string kind = a.kind;
    if (kind.empty()) {
      Json doc;
      if (const int rc = read_json(a.pos[0], &doc); rc != kExitOk) return rc;
      const Json *k = doc.get("kind");
      if (k == nullptr || k->type != Json::Type::string)
        return fail(kExitData, a.pos[0] + ": no \"kind\"; give --kind");
      kind = k->text;
    }
    const Kind *k = kind_named(kind);
    // An unknown --kind is the command line's; an unknown "kind" the JSON's.
    if (k == nullptr && !a.kind.empty()) return fail(kExitUsage, "no kind " + kind);
    if (k == nullptr)
      return fail(kExitData, a.pos[0] + ": \"kind\" \"" + kind +
                                 "\" is none of products, map, registry, releases, overlays");
    if (k->import_json == nullptr)
      return fail(kExitUnavailable, kind + ": import is not available");
    return k->import_json(a);
  }

  if (a.pos.empty()) return fail(kExitUsage, "a FILE is needed; see dadoz " + c + " --help");
  // The library creates a missing product, map or registry file when it loads
  // it; only insert may make a new file, and only of those kinds (below).
  if (c != "insert") {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(a.pos[0], ec))
      return fail(kExitData, "no file " + a.pos[0]);
  }
  // --kind wins over the extension, and the file is then not looked into.
  std::string kind = a.kind.empty() ? kind_of(a.pos[0]) : a.kind;
  if (kind.empty())
    return fail(kExitUsage, "cannot tell the kind of " + a.pos[0] + "; give --kind");
  const Kind *k = kind_named(kind);
  if (k == nullptr) return fail(kExitUsage, "no kind " + kind);
  // A release list or overlay file does not load unless it exists.
  if (c == "insert" && (kind == "releases" || kind == "overlays")) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(a.pos[0], ec))
      return fail(kExitData, "no file " + a.pos[0] +
                                 " (insert makes only product files, maps "
                                 "and registries)");
  }
  if (edit) {
    const int rc = unknown_option(a,
                                  c == "insert"              ? k->insert_options
                                  : c == "get" || c == "set" ? k->field_options
                                                             : "",
                                  c + " of " + kind + " files");
    if (rc != kExitOk) return rc;
  }
  // The last branch can only be export: msg, import and unknown words have returned by now. The
  // pointer may be null when a kind lacks the command, which is tested before the call.
  Command cmd = c == "show"     ? k->show
                : c == "get"    ? k->get
                : c == "set"    ? k->set
                : c == "insert" ? k->insert
                : c == "delete" ? k->remove
                : c == "check"  ? k->check
                                : k->export_json;
  if (c == "export" && !a.json) return fail(kExitUsage, "export needs --json");
  // The edit commands are left out because the number of arguments that name an item differs by
  // kind; each one counts its own.
  if (c != "get" && c != "set" && c != "insert" && c != "delete" && a.pos.size() != 1)
    return fail(kExitUsage, command_help(c));
  if (cmd == nullptr)
    return fail(kExitUnavailable, kind + " files: " + c + " is not available in this build");
  // The library makes a missing product, map or registry file, empty, as it
  // loads it; an insert that then fails takes that file away again, so that
  // a failed command leaves no file behind. Only a file still empty is
  // removed: one that holds anything was not the load's.
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is missing counts as existing and
  // is not removed later. For commands other than insert, existed is simply true.
  const bool existed =
      c != "insert" || std::filesystem::exists(std::filesystem::symlink_status(a.pos[0], ec));
  const int rc = cmd(a);
  if (rc != kExitOk && !existed &&
      std::filesystem::is_regular_file(std::filesystem::symlink_status(a.pos[0], ec)) &&
      std::filesystem::file_size(a.pos[0], ec) == 0 && !ec) {
    // A failed removal is not reported; the exit code stays that of the insert.
    std::filesystem::remove(a.pos[0], ec);
  }
  return rc;
}

}  // namespace dadoz_cli

int main(int argc, char **argv) {
#if defined(SIGPIPE)
  // A reader that went away makes a write fail (checked below) rather than
  // end the tool by a signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const int rc = dadoz_cli::run(argc, argv);
  // Results go to standard output; one that cannot be written there (a full
  // disk, a closed pipe) is a failure, not a result.
  std::cout.flush();
  // The stream keeps an earlier write error, so this also catches failures before the flush. An
  // error code from run() is kept, and only a success is turned into the data error.
  if (!std::cout) {
    std::cerr << "dadoz: cannot write standard output\n";
    return rc == dadoz_cli::kExitOk ? dadoz_cli::kExitData : rc;
  }
  return rc;
}
