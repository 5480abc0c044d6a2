/* The smallest client: sets the library up twice, shuts it down twice and
 * shows what each call returned. */
#include <dadoz.h>
#include <stdio.h>

int main(void) {
  int32_t first = ekdxin();
  int32_t second = ekdxin();
  printf("ekdxin -> %d, ekdxin again -> %d\n", (int)first, (int)second);
  char *block = ekdxgm(32);
  printf("ekdxgm(32) -> %s\n", block != NULL ? "a block" : "null");
  ekdxfm(block);
  printf("ekdxds -> %d, ekdxds again -> %d\n", (int)ekdxds(), (int)ekdxds());
  return first == DADOZ_OK ? 0 : 1;
}
