#include "runtime/context.h"

#include "runtime/alloc.h"

namespace dadoz {

struct Context {
  int unused;
};

Context *context_create() {
  return static_cast<Context *>(mem_calloc(sizeof(Context)));
}

void context_release(Context *context) {
  mem_free(context);
}

}  // namespace dadoz
