#include "frame/library.h"

#include <cstdlib>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/message_context.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "runtime/alloc.h"
#include "runtime/cell.h"
#include "runtime/context.h"

namespace dadoz {
namespace {

struct LibraryState {
  void *module_handle = nullptr;
  std::uint16_t setup_count = 0;
  Context *context = nullptr;
  MessageContext *messages = nullptr;
};

LibraryState g_state;

}  // namespace

Context *library_context() {
  return g_state.context;
}
MessageContext *library_messages() {
  return g_state.messages;
}
std::uint16_t library_setup_count() {
  return g_state.setup_count;
}
void *library_module_handle() {
  return g_state.module_handle;
}
void library_record_module_handle(void *handle) {
  g_state.module_handle = handle;
}

namespace {

// The parses of profile and registry files are kept only while set up.
void forget_kept_files() {
  profile_cache_clear();
  registry_cache_clear();
}

std::int32_t setup() {
  if (g_state.setup_count != 0) {
    // The count is 16-bit; a set-up that would wrap it is refused rather
    // than letting a later shut-down tear the library down under its users.
    if (g_state.setup_count == UINT16_MAX) return DADOZ_NOMEM;
    ++g_state.setup_count;
    return DADOZ_OK;
  }
  Context *context = context_create();
  if (context == nullptr) return DADOZ_LIST_SHORT;
  MessageContext *messages = nullptr;
  const std::uint64_t refused = mem_failures();
  std::int32_t code = message_context_open(&messages);
  // The search for the message file cannot tell a file it could not look
  // at for want of memory from a missing one: that is not reported as 22.
  if (code == DADOZ_MESSAGE_FILE && mem_failures() != refused) code = DADOZ_NOMEM;
  if (code != DADOZ_OK) {
    // A failed set-up holds nothing, not even the profile and registry
    // files the search for the message file read.
    context_release(context);
    forget_kept_files();
    return code;
  }
  g_state.context = context;
  g_state.messages = messages;
  g_state.setup_count = 1;
  return DADOZ_OK;
}

void shutdown() {
  if (g_state.setup_count > 1) {
    --g_state.setup_count;
    return;
  }
  if (g_state.setup_count == 0) return;
  message_context_close(g_state.messages);
  g_state.messages = nullptr;
  context_release(g_state.context);
  g_state.context = nullptr;
  forget_kept_files();
  // So are the arena chunks kept for later loads.
  cell_spare_chunks_release();
  g_state.setup_count = 0;
}

}  // namespace
}  // namespace dadoz

extern "C" {

DADOZ_API std::int32_t DADOZ_CALL ekdxin(void) {
  return dadoz::guarded(DADOZ_NOMEM, DADOZ_NOMEM, [] { return dadoz::setup(); });
}

DADOZ_API std::int32_t DADOZ_CALL ekdxds(void) {
  return dadoz::guarded(DADOZ_OK, DADOZ_OK, [] {
    dadoz::shutdown();
    return DADOZ_OK;
  });
}

DADOZ_API void *DADOZ_CALL ekdxgm(std::uint16_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

DADOZ_API void DADOZ_CALL ekdxfm(void *block) {
  std::free(block);
}

}  // extern "C"
