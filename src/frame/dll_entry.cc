// The DLL's load-time entry: it only records the module handle.
#if defined(_WIN32)
#include <windows.h>

#include "frame/library.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) dadoz::library_record_module_handle(module);
  return TRUE;
}
#endif
