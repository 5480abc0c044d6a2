// The library's global state: the set-up count, the runtime context and the
// message context. Nothing else in the library is global.
#pragma once

#include <cstdint>

namespace dadoz {

struct Context;
struct MessageContext;

// The runtime context of the current set-up; null while not set up.
Context *library_context();

// The message context of the current set-up; null while not set up.
MessageContext *library_messages();

// The number of ekdxin() calls not yet matched by ekdxds().
std::uint16_t library_setup_count();

// The module handle recorded when the library was loaded (Windows only;
// null elsewhere).
void *library_module_handle();
void library_record_module_handle(void *handle);

}  // namespace dadoz
