// Where the library looks for its own message file when the installer's
// places (".", "..\dbs" and the standard search) hold none: directories fixed
// when the library was built.
#pragma once

#include <cstddef>

namespace dadoz {

// The library's built-in message directories, in the order they are tried,
// in the library's Windows path form:
//   1. the data directory beside the module that holds this code (the shared
//      library, or the program it is linked into): its directory followed by
//      the install layout's relative path from the library directory to the
//      data directory (for example ..\share\dadoz);
//   2. the build tree's message directory, only for a module that lies
//      inside the build tree it was built in;
//   3. the data directory of the configured install prefix (not on Windows,
//      where installs are relocated freely).
// Calls `visit(directory)` for each that applies until it returns true;
// returns true when one did.
template <class Visit>
bool message_builtin_directories(Visit &&visit);

// `module` (a directory in library form with a trailing "\") joined with
// `relative`, each leading "..\" of which takes away one directory of the
// module, so the name holds no ".." that a long install prefix would make
// pass the message file's length limit for nothing. Where no directory is
// left to take away (or the last is "." or ".."), the two are joined as
// they are. False when the result does not fit `size` bytes.
bool message_directory_join(const char *module, const char *relative, char *destination,
                            std::size_t size) noexcept;

// Fills `directories` with up to `count` built-in directories (1024 bytes
// each) and returns how many there are.
std::size_t message_builtin_directory_list(char (*directories)[1024], std::size_t count);

namespace message_search_testing {

// Turns the built-in directories off (so a test can see a set-up that finds
// no message file) or on again.
void use_builtin_directories(bool use) noexcept;

}  // namespace message_search_testing

template <class Visit>
bool message_builtin_directories(Visit &&visit) {
  char directories[3][1024];
  const std::size_t n = message_builtin_directory_list(directories, 3);
  for (std::size_t i = 0; i < n; ++i) {
    if (visit(static_cast<const char *>(directories[i]))) return true;
  }
  return false;
}

}  // namespace dadoz
