/* A client of the installed library: sets it up (which finds the installed
 * message file without any variable set) and shuts it down. */
#include <dadoz.h>
#include <stdio.h>

int main(void) {
  int32_t code = ekdxin();
  void *block;
  printf("ekdxin: %d\n", (int)code);
  if (code != DADOZ_OK) return 1;
  block = ekdxgm(16);
  if (block == NULL) return 1;
  ekdxfm(block);
  printf("ekdxds: %d\n", (int)ekdxds());
  return 0;
}
