/* Compiled as C99 with every warning an error: the public header is C, and a
 * C program can call what the library exports. */
#include <dadoz.h>
#include <stdio.h>
#include <stdlib.h>

static int failures = 0;

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

int main(void) {
  void *block;
  CHECK(ekdxds() == DADOZ_OK); /* nothing to shut down */
  block = ekdxgm(100);
  CHECK(block != NULL);
  ekdxfm(block);
  ekdxfm(NULL);
  if (failures == 0) printf("1 passed, 0 failed\n");
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
