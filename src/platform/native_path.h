// The one place where a path in the library's Windows form becomes the path
// the operating system is given. Every file operation goes through it.
//
// On Windows the text is used as it stands. Elsewhere every "\" becomes "/";
// then, when the path does not exist as written, each component is looked up
// in its directory without regard to ASCII letter case (Windows file names
// are case-insensitive). A component that exists as written is taken as
// written; otherwise the first matching entry in byte order is taken; a
// component with no match keeps its given case, as do all after it. So a
// file about to be created keeps the case it was given, in a directory found
// case-insensitively. A drive prefix such as "C:" has no meaning here and is
// kept as written (a directory of that name, relative to the current one).
#pragma once

#include <string>

namespace dadoz {

// The native form of `windows_path` (null gives an empty text).
std::string native_path(const char *windows_path);

}  // namespace dadoz
