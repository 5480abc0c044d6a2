// The runtime context: the one context of a set-up of the library, first
// argument of every runtime operation. It owns the boxes.
//
// (Placeholder until the value runtime lands: the frame only needs to create
// and release it.)
#pragma once

namespace dadoz {

struct Context;

// A new context, or null when memory runs out.
Context *context_create();

// Releases every box of the context, then the context. Null does nothing.
void context_release(Context *context);

}  // namespace dadoz
