/* A client of the installed library: sets it up and shuts it down. */
#include <dadoz.h>
#include <stdio.h>

int main(void) {
  void *block = ekdxgm(16);
  if (block == NULL) return 1;
  ekdxfm(block);
  printf("ekdxds: %d\n", (int)ekdxds());
  return 0;
}
