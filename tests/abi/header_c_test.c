/* Compiled as C99 with every warning an error: the public header is C, and a
 * C program can set the library up, load a file of every family, list its
 * items, free what it was handed and release the handles. */
#include <dadoz.h>
#include <stdio.h>
#include <stdlib.h>

static int checks = 0;
static int failures = 0;

#define CHECK(cond)                                              \
  do {                                                           \
    ++checks;                                                    \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

static void free_names(char **names, uint16_t count) {
  uint16_t i;
  for (i = 0; i < count; ++i) ekdxfm(names[i]);
  ekdxfm(names);
}

static int write_text_file(const char *name, const char *text) {
  FILE *f = fopen(name, "w");
  if (f == NULL) return 0;
  fputs(text, f);
  return fclose(f) == 0;
}

int main(void) {
  char *err = NULL;
  char *text = NULL;
  char **names = NULL;
  uint16_t count = 0;
  void *block;

  CHECK(ekdxds() == DADOZ_OK); /* nothing to shut down */
  block = ekdxgm(100);
  CHECK(block != NULL);
  ekdxfm(block);
  ekdxfm(NULL);

  CHECK(ekdxin() == DADOZ_OK);

  { /* product file: a missing file is created empty */
    ekdx_product *products;
    remove("abi_c.prd");
    products = ekdxpl("abi_c.prd", &err);
    CHECK(products != NULL && err == NULL);
    CHECK(ekdxpi(products, "base", "1", "base.exe", "1.0", "Base", "C:\\APP", "10", &err) ==
          DADOZ_OK);
    CHECK(ekdxpln(products, &names, &count, &err) == DADOZ_OK && count == 1);
    free_names(names, count);
    CHECK(ekdxpgv(products, "nothing", &text, &err) == DADOZ_NOT_FOUND);
    CHECK(err != NULL); /* the message file's text for a missing product */
    ekdxfm(err);
    err = NULL;
    CHECK(ekdxpgv(products, "BASE", &text, &err) == DADOZ_OK && text != NULL);
    ekdxfm(text);
    CHECK(ekdxps(products) == DADOZ_OK);
    CHECK(ekdxpr(products) == DADOZ_OK);
    remove("abi_c.prd");
  }

  { /* registry: under a directory that does not exist, no file can be made */
    ekdx_registry *registry = ekdxrl("abi_c_no_such_dir", "HOME", NULL, &err);
    CHECK(registry == NULL && err != NULL);
    ekdxfm(err);
    err = NULL;
    CHECK(ekdxrr(NULL) == DADOZ_OK);
  }

  { /* installation map */
    ekdx_map *map;
    remove("abi_c.map");
    map = ekdxml("abi_c.map", &err, 0);
    CHECK(map != NULL);
    CHECK(ekdxmgln(map, &names, &count, &err) == DADOZ_OK && count == 0);
    free_names(names, count);
    CHECK(ekdxmr(map) == DADOZ_OK);
    remove("abi_c.map");
  }

  { /* release list and overlay file */
    ekdx_release *releases;
    ekdx_overlay *overlays;
    CHECK(write_text_file("abi_c.lst", "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1\n"));
    /* With a directory: Windows looks for a bare profile file name in its
       own directory. */
    releases = ekdxll(".\\abi_c.lst", &err);
    CHECK(releases != NULL);
    if (releases != NULL) {
      CHECK(ekdxlgl(releases, &names, &count) == DADOZ_OK && count == 1);
      free_names(names, count);
      CHECK(ekdxlr(releases) == DADOZ_OK);
    }
    CHECK(write_text_file("abi_c.ovl", "[Overlays]\nNames=\n"));
    overlays = ekdxol(".\\abi_c.ovl", &err);
    CHECK(overlays != NULL);
    if (overlays != NULL) {
      CHECK(ekdxogl(overlays, &names, &count) == DADOZ_OK && count == 0);
      free_names(names, count);
      CHECK(ekdxor(overlays) == DADOZ_OK);
    }
    remove("abi_c.lst");
    remove("abi_c.ovl");
  }

  CHECK(ekdxds() == DADOZ_OK);
  printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
