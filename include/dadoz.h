/*
 * dadoz.h - the public interface of the DADOZ data-file library.
 *
 * DADOZ loads, queries, changes and saves the data files of an installer:
 * installation maps, product files, the registry of installed products,
 * release lists and overlay files. Every function is a plain C function.
 *
 * Conventions shared by every function
 * ------------------------------------
 *  - Call ekdxin() once before anything else and ekdxds() when done; the pair
 *    is reference-counted. No other function may be called while the library
 *    is not set up.
 *  - A function returns a code (0 for success, DADOZ_OK) or, for the load
 *    functions, a handle (NULL on failure).
 *  - Where a function ends in `char **err`, a failure stores there a newly
 *    allocated message text read from the library's message file; on success,
 *    or when no text is available, *err is set to NULL. Free it with ekdxfm().
 *    The one exception: ekdxll, for a release file it rejects for its format
 *    version, gives NULL and leaves *err as it was.
 *  - Everything the library hands out (texts, arrays of texts, error texts,
 *    blocks from ekdxgm) is allocated with the C library's allocator and is
 *    freed by the caller with ekdxfm(); an array of texts is freed text by
 *    text, then the array itself. The library never keeps or frees what the
 *    caller passes in.
 *  - Texts are zero-terminated 8-bit strings. Item names (groups, products,
 *    entries, releases, overlays) are compared without regard to ASCII case.
 *    A product, registry or map function that would store a text of more
 *    than 65534 characters refuses it as it refuses what memory cannot hold
 *    (1008, message 2641; the item keeps its values, though a product or
 *    registry setter has marked the handle changed); a name or label that
 *    long which is only looked up (a group, product or entry name, a
 *    subgroup) names no item and is not found. The files hold texts of at
 *    most 2048.
 *  - Counts are unsigned 16-bit. Numbers go out as unsigned decimal text and
 *    flags as "TRUE" or "FALSE".
 *  - The library keeps global state without locks: call it from one thread
 *    at a time.
 *  - On Windows the functions use the C calling convention (__cdecl).
 */
#ifndef DADOZ_H
#define DADOZ_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(DADOZ_BUILDING)
#define DADOZ_API __declspec(dllexport)
#else
#define DADOZ_API __declspec(dllimport)
#endif
#define DADOZ_CALL __cdecl
#else
#if defined(DADOZ_BUILDING)
#define DADOZ_API __attribute__((visibility("default")))
#else
#define DADOZ_API
#endif
#define DADOZ_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Return codes
 *
 * A code is not unique to one condition across families: each family has
 * its own code for a null handle and for an item that is not found. The
 * function descriptions below say which codes each function gives.
 * ------------------------------------------------------------------------ */
#define DADOZ_OK 0                          /* success */
#define DADOZ_RELEASE_NAME_NOMEM 1          /* no memory for the name of a new release */
#define DADOZ_RELEASE_NOMEM 5               /* no memory for a new release record */
#define DADOZ_NOT_FOUND 6                   /* product or entry not found, or field absent */
#define DADOZ_MESSAGE_FILE 22               /* message file not found; or fallback text given */
#define DADOZ_IO 29                         /* a file operation failed; or no message context */
#define DADOZ_PACKAGE_RELEASE_NOT_FOUND 117 /* release not found (package-list setter) */
#define DADOZ_OVERLAY_NO_PRODUCTS 120       /* the overlay has no product list */
#define DADOZ_OVERLAY_NOT_FOUND 121         /* the named overlay was not found */
#define DADOZ_GROUP_NOT_FOUND 126           /* the named group was not found */
#define DADOZ_COMPONENT_NOT_FOUND 127       /* selected component not found, or size absent */
#define DADOZ_FILE_STATUS 1001              /* the file's status cannot be read at save */
#define DADOZ_PRODUCT_NULL_HANDLE 1002      /* the product-file handle is null */
/* A list holds fewer items than the count; or no memory for the runtime
 * context (ekdxin). */
#define DADOZ_LIST_SHORT 1003
#define DADOZ_PRODUCT_EXISTS 1004 /* a product of that name already exists */
#define DADOZ_FILE_CHANGED 1006   /* the file changed on disk; nothing written */
/* Product save: the file changed on disk. Overlay and release-list saves:
 * the file's status cannot be read or it cannot be opened for writing. */
#define DADOZ_PRODUCT_SAVE_FAILED 1007
#define DADOZ_NOMEM 1008                /* out of memory */
#define DADOZ_PRODUCT_FIELD_ABSENT 1009 /* the product's number or size is absent */
/* The entry's number, size or mode is absent; or no memory for the working
 * list of ekdxrgr. */
#define DADOZ_REGISTRY_FIELD_ABSENT 1011
#define DADOZ_MAP_NULL_HANDLE 1013      /* the map handle is null */
#define DADOZ_OVERLAY_NULL_HANDLE 1018  /* the overlay handle is null */
#define DADOZ_RELEASE_NULL_HANDLE 1019  /* the release handle is null */
#define DADOZ_RELEASE_NOT_FOUND 1020    /* the named release was not found */
#define DADOZ_REGISTRY_NULL_HANDLE 1024 /* the registry handle is null */
#define DADOZ_PACKAGE_NOT_FOUND 1029    /* the named package was not found */
#define DADOZ_REGISTRY_EXISTS 1030      /* an entry of that name already exists */
/* Codes of this library's own, given by the saves before they touch a file: */
/* The handle holds a value its file format cannot express; nothing was
 * written. */
#define DADOZ_UNWRITABLE_VALUE 1040
/* The load stopped at a record that does not fit; saving would lose the rest
 * of the file, so nothing was written. */
#define DADOZ_PARTIAL_LOAD 1041

/* ------------------------------------------------------------------------
 * Message numbers: the messages whose texts the error-text argument gets.
 * ------------------------------------------------------------------------ */
#define DADOZ_MSG_PRODUCT_FILE_OPEN 2630
#define DADOZ_MSG_PRODUCT_NUMBER_ABSENT 2632
#define DADOZ_MSG_PRODUCT_PARENT_ABSENT 2633
#define DADOZ_MSG_PRODUCT_VERSION_ABSENT 2634
#define DADOZ_MSG_PRODUCT_SIZE_ABSENT 2635
#define DADOZ_MSG_PRODUCT_LABEL_ABSENT 2636
#define DADOZ_MSG_PRODUCT_LOCATION_ABSENT 2637
#define DADOZ_MSG_PRODUCT_FILENAME_ABSENT 2638
#define DADOZ_MSG_PRODUCT_HANDLE 2639
#define DADOZ_MSG_FILE_STATUS 2640
#define DADOZ_MSG_NOMEM 2641
#define DADOZ_MSG_LIST_SHORT 2642
#define DADOZ_MSG_ITEM_EXISTS 2643
#define DADOZ_MSG_PRODUCT_NOT_FOUND 2644
#define DADOZ_MSG_PRODUCT_DESCRIPTION_ABSENT 2645
#define DADOZ_MSG_REGISTRY_HANDLE 2649
#define DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND 2650
#define DADOZ_MSG_REGISTRY_FILE_OPEN 2651
#define DADOZ_MSG_REGISTRY_NUMBER_ABSENT 2660
#define DADOZ_MSG_REGISTRY_PARENT_ABSENT 2661
#define DADOZ_MSG_REGISTRY_VERSION_ABSENT 2662
#define DADOZ_MSG_REGISTRY_LABEL_ABSENT 2663
#define DADOZ_MSG_REGISTRY_FILENAME_ABSENT 2664
#define DADOZ_MSG_REGISTRY_SIZE_ABSENT 2665
#define DADOZ_MSG_REGISTRY_DESCRIPTION_ABSENT 2666
#define DADOZ_MSG_REGISTRY_MODE_ABSENT 2669
#define DADOZ_MSG_REFERENCES_NOMEM 2670 /* also: an overlay without a product list */
#define DADOZ_MSG_MAP_FILE_OPEN 2671
#define DADOZ_MSG_MAP_HANDLE 2672
#define DADOZ_MSG_GROUP_NOT_FOUND 2673
#define DADOZ_MSG_COMPONENT_NOT_FOUND 2674
#define DADOZ_MSG_COMPONENT_SIZE_ABSENT 2675
#define DADOZ_MSG_OVERLAY_HANDLE 2678
#define DADOZ_MSG_RELEASE_HANDLE 2679

/* Opaque handles, one per file family. */
typedef struct ekdx_map ekdx_map;           /* an installation map */
typedef struct ekdx_registry ekdx_registry; /* a registry of installed products */
typedef struct ekdx_product ekdx_product;   /* a product file */
typedef struct ekdx_release ekdx_release;   /* a release list */
typedef struct ekdx_overlay ekdx_overlay;   /* an overlay file */

/* ------------------------------------------------------------------------
 * Lifecycle and memory
 * ------------------------------------------------------------------------ */

/* Sets the library up. The first call creates the runtime and opens the
 * message file; later calls only count. Returns 0; 1003 when the runtime
 * cannot be allocated; 1008 when the message context cannot be allocated,
 * when memory ran out while the message file was searched for and none was
 * found, and for a call that would set it up a 65536th time (the count is
 * 16-bit; nothing changes); 29 when the language settings or the message
 * buffer cannot be set up; 22 when no message file is found. A failed
 * set-up leaves the library not set up and holds nothing. */
DADOZ_API int32_t DADOZ_CALL ekdxin(void);

/* Undoes one ekdxin(); the last one closes the message file and releases
 * the runtime, including the memory of released handles that the library
 * keeps for later loads (as much as the largest load took, at most 64 MiB).
 * Handles still open must not be used afterwards. Returns 0. */
DADOZ_API int32_t DADOZ_CALL ekdxds(void);

/* Allocates `size` bytes for the caller with the C library's allocator;
 * NULL when that fails. Free the block with ekdxfm(). */
DADOZ_API void *DADOZ_CALL ekdxgm(uint16_t size);

/* Frees a block the library handed out. NULL does nothing. */
DADOZ_API void DADOZ_CALL ekdxfm(void *block);

/* ---- begin product files ---- */
/* ------------------------------------------------------------------------
 * Product files
 *
 * A product file lists the installable products of a distribution, one
 * product per record of thirteen values: number, name, parent, filename,
 * version, interface label, location, size, the flags visible, selected and
 * open, description and volume. Products are looked up by name without
 * regard to ASCII letter case; where several products share a name, the
 * getters and setters work on the last of them and ekdxpd removes the first.
 *
 * Field letters of the getters ekdxpg<x> and setters ekdxps<x>:
 *   i  number           unsigned decimal text; absent: 2632, 1009
 *   p  parent           a name;                absent: 2633, 6
 *   v  version          a text;                absent: 2634, 6
 *   s  size             unsigned decimal text; absent: 2635, 1009
 *   b  interface label  a text;                absent: 2636, 6
 *   l  location         a text;                absent: 2637, 6
 *   f  filename         a text;                absent: 2638, 6
 *   c  description      a text;                absent: 2645, 6
 *   vs visible flag     "TRUE" or "FALSE"; never absent
 *   sl selected flag    "TRUE" or "FALSE"; never absent
 *   st open flag        "TRUE" or "FALSE"; never absent
 *
 * Every getter: the product not found (or a null handle): *out is left
 * alone, message 2644, returns 6. Field absent: *out is NULL, the message and
 * code above. Otherwise *out receives a new copy (free it with ekdxfm) and 0
 * is returned; no memory for the copy: message 2641, 1008.
 *
 * Every setter: the product not found (or a null handle): message 2644,
 * returns 6. Otherwise the handle is marked changed and the field set from
 * `text`: a number or size is read as unsigned decimal digits (none: 0, so
 * an empty text or "K" alone is 0), optionally followed by K (times 1024)
 * or M (times 1048576), with spaces around; any other text stores an absent
 * number. A flag becomes true when the text is
 * "TRUE" in any letter case, false otherwise. The parent becomes that name;
 * the other fields the text as given (the location is not normalised, as it
 * is when a product is read or inserted). A null text stores an absent
 * number or parent, an empty text, or a false flag. No memory: message
 * 2641, returns 1008 (the field keeps its old value).
 * ------------------------------------------------------------------------ */

/* Loads the product file `path` (a file that does not exist is created
 * empty). Reading stops quietly at the end of the file or at the first
 * record that does not fit; the products before it stay loaded (and such a
 * handle refuses to be saved, see ekdxps). Returns the new handle, or NULL:
 *   2630  `path` is NULL, "" or names no file (it has neither a base name
 *         nor an extension: ".", "dir\.", "C:"), the file cannot be opened,
 *         even after creating it, a read of it fails part way (no handle
 *         is given for the products before the failure), or a part of the
 *         path (directory, base name, extension) is longer than 1023
 *         characters;
 *   2639  no memory for the handle;
 *   2641  no memory for the copy of the path, or memory ran out while the
 *         file was opened or its products were read (a handle is never
 *         given for part of a file cut short for want of memory);
 *   2640  the file's status cannot be read.
 * A file may hold at most 65535 products: reading stops after that many,
 * as at a record that does not fit. */
DADOZ_API ekdx_product *DADOZ_CALL ekdxpl(const char *path, char **err);

/* Gives the names of the products whose name does not end in "instver"
 * (any letter case), in file order: *names is a new array of *count new
 * texts, or NULL when the count is 0. Returns 0; 1002 and message 2639 for
 * a null handle; 1008 and 2641 when memory runs out (*names NULL, *count 0;
 * nothing is left allocated). */
DADOZ_API int32_t DADOZ_CALL ekdxpln(ekdx_product *handle, char ***names, uint16_t *count,
                                     char **err);

/* Appends a new product: the given name, number (read from `number`, absent
 * when the text is not a number), filename, version, interface label,
 * location (normalised: "/" becomes "\", trailing blanks cut, a to z upper
 * case) and size (read from `size`), the parent "root", all three flags
 * false, an empty description and an empty volume. Returns 0;
 *   1004, 2643  a product of that name exists already (any letter case);
 *   1002, 2639  null handle;
 *   1008, 2641  no memory, or the file holds 65535 products already. */
DADOZ_API int32_t DADOZ_CALL ekdxpi(ekdx_product *handle, const char *name, const char *number,
                                    const char *filename, const char *version, const char *label,
                                    const char *location, const char *size, char **err);

/* Removes the first product of that name. Returns 0; 1002 and message 2641
 * for a null handle; 6 and 2644 when no product has that name. */
DADOZ_API int32_t DADOZ_CALL ekdxpd(ekdx_product *handle, const char *name, char **err);

/* Getters: a copy of one field of the named product (see the table above). */
DADOZ_API int32_t DADOZ_CALL ekdxpgi(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgp(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgv(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgs(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgb(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgl(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgf(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgc(ekdx_product *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgvs(ekdx_product *handle, const char *name, char **out,
                                      char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgsl(ekdx_product *handle, const char *name, char **out,
                                      char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpgst(ekdx_product *handle, const char *name, char **out,
                                      char **err);

/* Setters: one field of the named product from `text` (see the table
 * above). */
DADOZ_API int32_t DADOZ_CALL ekdxpsi(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsp(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsv(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpss(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsb(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsl(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsf(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsc(ekdx_product *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsvs(ekdx_product *handle, const char *name, const char *text,
                                      char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpssl(ekdx_product *handle, const char *name, const char *text,
                                      char **err);
DADOZ_API int32_t DADOZ_CALL ekdxpsst(ekdx_product *handle, const char *name, const char *text,
                                      char **err);

/* Writes the product file back, when anything was changed since the load
 * (otherwise returns 0 and leaves the file untouched). The new file is
 * written beside the old one and then put in its place, so a failed save
 * leaves the old file whole. Returns 0, or, with nothing written:
 *   1002  null handle;
 *   1001  the file's status cannot be read (before or after writing);
 *   1007  another program changed the file since it was loaded or last
 *         saved;
 *   1041  the load stopped at a record that does not fit: saving would lose
 *         that record and everything after it;
 *   1040  a product holds a value the file cannot express: a text holding a
 *         double quote or a carriage return right before a line feed (reading
 *         drops it) or longer than 2048 characters, a description of more
 *         than 1025 characters that has to be written with its "%" doubled,
 *         an absent number or size, a name or parent that is absent, not a
 *         name (a letter or "_", then letters, digits and "_") or one of the
 *         words if, else, while, mark, true, false;
 *   5     memory runs out while the file's status is read;
 *   5, 27, 29, ...  the new file cannot be made, written or put in place:
 *         a file-error code, 5 no memory, 27 access denied (a read-only
 *         file, or a directory the saver may not write), 21 a read-only
 *         medium or file system, 23 a name the system does not take, 52 too
 *         many open files, 29 any other failure (a full disk among them);
 *         the codes but 5 and 29 come while the new file is made, and a
 *         failure while it is written or put in place is 29. */
DADOZ_API int32_t DADOZ_CALL ekdxps(ekdx_product *handle);

/* Releases the handle and everything it holds. NULL does nothing. Returns
 * 0. */
DADOZ_API int32_t DADOZ_CALL ekdxpr(ekdx_product *handle);
/* ---- end product files ---- */

/* ---- begin registry files ---- */
/* ------------------------------------------------------------------------
 * Registry files
 *
 * The registry of installed products: one file per home directory
 * (directory\VEZIDIZ\name.RGS) and one per client
 * (directory\CLIENTS\client.RGS). Each entry is one installed product:
 * number, name, parent, filename, version, interface label, size, the date
 * and time of installation, the other entries it refers to, a description,
 * the flags visible and open, and a mode (derived from where the file lives;
 * not stored in the file). Entries are looked up by name without regard to
 * ASCII letter case; where several entries share a name, the getters,
 * setters and references use the last of them and ekdxrd removes the first.
 *
 * Dates are local time in the layout "MM/DD/YY hh:mm:ss AM" (or PM); the
 * years 00 to 69 are 2000 to 2069, 70 to 99 are 1970 to 1999, and a
 * four-digit year is read as written.
 *
 * Field letters of the getters ekdxrg<x> and setters ekdxrs<x>:
 *   i  number           unsigned decimal text; absent: 2660, 1011
 *   p  parent           a name;                absent: 2661, 6
 *   v  version          a text;                absent: 2662, 6
 *   b  interface label  a text;                absent: 2663, 6
 *   f  filename         a text;                absent: 2664, 6
 *   s  size             unsigned decimal text; absent: 2665, 1011
 *   c  description      a text;                absent: 2666, 6
 *   m  mode             unsigned decimal text; absent: 2669, 1011
 *   vs visible flag     "TRUE" or "FALSE"; never absent
 *   st open flag        "TRUE" or "FALSE"; never absent
 *
 * Every getter: the entry not found (or a null handle): *out is left alone,
 * message 2650, returns 6. Field absent: *out is NULL, the message and code
 * above. Otherwise *out receives a new copy (free it with ekdxfm) and 0 is
 * returned; no memory for the copy: message 2641, 1008.
 *
 * Every setter: the entry not found (or a null handle): message 2650,
 * returns 6. Otherwise the handle is marked changed (even when the new
 * value turns out absent) and the field set from `text`: a number, size or
 * mode is read as unsigned decimal digits (none: 0, so an empty text or "K"
 * alone is 0), optionally followed by K (times 1024) or M (times 1048576),
 * with spaces around; any other text stores an absent value. The mode is stored as given. A flag
 * becomes true when the text is "TRUE" in any letter case, false otherwise. The parent becomes that
 * name; the other fields the text as given. A null text stores an absent number or parent, an empty
 * text, or a false flag. No memory: message 2641, returns 1008 (the field keeps its old value).
 * ------------------------------------------------------------------------ */

/* Loads the registry `name` under `directory` (directory\VEZIDIZ\name.RGS),
 * or, when `client` is neither NULL nor "", the client registry
 * directory\CLIENTS\client.RGS. A file that does not exist is created
 * empty. Every entry read gets the mode 2 in a client registry and the
 * mode 0 in a home registry (whether or not a shared home is configured:
 * the user profile's ZAN_CONFIG names a place that holds
 * SHARED_ZANTOR_HOME). Reading stops
 * quietly at the end of the file or at the first record that does not fit;
 * the entries before it stay loaded (and such a handle refuses to be saved,
 * see ekdxrs). References to names of no entry are dropped. Returns the new
 * handle, or NULL:
 *   2651  the file cannot be opened, even after creating it, or a read of
 *         it fails part way (no handle is given for the entries before
 *         the failure); or the name the file is named by (`client` when
 *         given, else `name`) is NULL,
 *         holds "\", "/" or "..", or the full path would be longer than 99
 *         characters;
 *   2649  no memory for the handle;
 *   2641  no memory for the copy of the path, or memory ran out while the
 *         file was opened or its entries or their references were read (a
 *         handle is never given for part of a file cut short for want of
 *         memory);
 *   2640  the file's status cannot be read.
 * A file may hold at most 65535 entries: reading stops after that many, as
 * at a record that does not fit. */
DADOZ_API ekdx_registry *DADOZ_CALL ekdxrl(const char *directory, const char *name,
                                           const char *client, char **err);

/* Gives the names of all entries in file order: *names is a new array of
 * *count new texts, or NULL when the count is 0. Returns 0; 1024 and
 * message 2649 for a null handle; 1008 and 2641 when memory runs out
 * (*names NULL, *count 0; nothing is left allocated). */
DADOZ_API int32_t DADOZ_CALL ekdxrln(ekdx_registry *handle, char ***names, uint16_t *count,
                                     char **err);

/* Appends a new entry: the given name and parent, the number (read from
 * `number`; absent when the text is not a number), filename, version,
 * interface label, size (read from `size`), the date (read from `date`;
 * absent when the text is not a date, and then the save refuses), no
 * references, both flags false, an empty description, and the mode of the
 * source read from `mode`: 0 and 1 give 0, 2 gives 2, 4 gives 1, any other
 * number or a text that is not a number an absent mode. Returns 0;
 *   1030, 2643  an entry of that name exists already (any letter case);
 *   1024, 2649  null handle;
 *   1008, 2641  no memory, or the file holds 65535 entries already. */
DADOZ_API int32_t DADOZ_CALL ekdxri(ekdx_registry *handle, const char *name, const char *number,
                                    const char *parent, const char *filename, const char *version,
                                    const char *label, const char *size, const char *date,
                                    const char *mode, char **err);

/* Removes the first entry of that name, and every reference to it from the
 * other entries' reference lists. Returns 0; 1024 and message 2641 for a
 * null handle; 6 and 2650 when no entry has that name. */
DADOZ_API int32_t DADOZ_CALL ekdxrd(ekdx_registry *handle, const char *name, char **err);

/* Getters: a copy of one field of the named entry (see the table above). */
DADOZ_API int32_t DADOZ_CALL ekdxrgi(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgp(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgv(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgb(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgf(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgs(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgc(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgm(ekdx_registry *handle, const char *name, char **out,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgvs(ekdx_registry *handle, const char *name, char **out,
                                      char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrgst(ekdx_registry *handle, const char *name, char **out,
                                      char **err);

/* Setters: one field of the named entry from `text` (see the table above). */
DADOZ_API int32_t DADOZ_CALL ekdxrsi(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsp(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsv(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsb(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsf(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrss(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsc(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsm(ekdx_registry *handle, const char *name, const char *text,
                                     char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsvs(ekdx_registry *handle, const char *name, const char *text,
                                      char **err);
DADOZ_API int32_t DADOZ_CALL ekdxrsst(ekdx_registry *handle, const char *name, const char *text,
                                      char **err);

/* Gives the names of the entries the named entry refers to, in the order
 * they are held: *names is a new array of *count new texts, or NULL with
 * the count 0 for no references. Returns 0; 6 and message 2650 when the
 * entry is not found (or the handle is null); 1011 and 2670 when there is
 * no memory for the working list; 1008 and 2641 when there is none for the
 * array or a copy, or the entry holds more than 65535 references (*names
 * NULL, *count 0). */
DADOZ_API int32_t DADOZ_CALL ekdxrgr(ekdx_registry *handle, const char *name, uint16_t *count,
                                     char ***names, char **err);

/* Replaces the named entry's references by the entries named by the
 * `count` texts of `names` (any letter case); names of no entry, and NULL
 * texts, are dropped. The references are held in the reverse of the given
 * order: after the names b, c, x (x naming no entry), ekdxrgr gives c, b,
 * and the file is written with [c,b]. Marks the handle changed. Returns 0;
 * 6 and message 2650 when the entry is not found (or the handle is null);
 * 1008 and 2641 when memory runs out (the references stay as they were). */
DADOZ_API int32_t DADOZ_CALL ekdxrsr(ekdx_registry *handle, const char *name, uint16_t count,
                                     const char *const *names, char **err);

/* Writes the registry back, when anything was changed since the load
 * (otherwise returns 0 and leaves the file untouched). The file begins with
 * an empty line; then one line per entry, its columns aligned, each column
 * followed by one space. The visible flag is not written: entries read back
 * are visible. The new file is written beside the old one and then put in
 * its place, so a failed save leaves the old file whole. Returns 0, or,
 * with nothing written:
 *   1024  null handle;
 *   1001  the file's status cannot be read (before or after writing);
 *   1006  another program changed the file since it was loaded or last
 *         saved;
 *   1041  the load stopped at a record that does not fit: saving would lose
 *         that record and everything after it;
 *   1040  an entry holds a value the file cannot express: a text holding a
 *         double quote or a carriage return right before a line feed (reading
 *         drops it) or longer than 2048 characters, an absent number, size
 *         or date, a date after the year 9999, a name or parent that is
 *         absent, not a name (a letter or "_", then letters, digits and "_")
 *         or one of the words if, else, while, mark, true, false;
 *   5     memory runs out while the file's status is read;
 *   5, 27, 29, ...  the new file cannot be made, written or put in place:
 *         a file-error code, 5 no memory, 27 access denied (a read-only
 *         file, or a directory the saver may not write), 21 a read-only
 *         medium or file system, 23 a name the system does not take, 52 too
 *         many open files, 29 any other failure (a full disk among them);
 *         the codes but 5 and 29 come while the new file is made, and a
 *         failure while it is written or put in place is 29. */
DADOZ_API int32_t DADOZ_CALL ekdxrs(ekdx_registry *handle);

/* Releases the handle and everything it holds. NULL does nothing. Returns
 * 0. */
DADOZ_API int32_t DADOZ_CALL ekdxrr(ekdx_registry *handle);
/* ---- end registry files ---- */

/* ---- begin map files ---- */
/*
 * Installation maps
 * -----------------
 * A map file holds named groups; each group an ordered list of components;
 * each component a subgroup label, a source and a destination path, a size,
 * three copy options (instantiate, append, compress) and a system component
 * (start disk, total disks, icon, program group, item, command). Components
 * with equal subgroup labels form a subgroup of their group.
 *
 * Selecting a component: `group` is the name of the first group of that name
 * (ASCII case ignored); `subgroup` and `n` pick the n-th component of it
 * (counted from 1, 0 taken as 1) whose subgroup equals `subgroup` (ASCII case
 * ignored).
 *
 * Common codes: 126 (DADOZ_GROUP_NOT_FOUND, message 2673) when the group is
 * not found, also for a null handle; 127 (DADOZ_COMPONENT_NOT_FOUND, message
 * 2674) when no component is selected; 1008 (DADOZ_NOMEM, message 2641) when
 * memory for a copy runs out.
 */

/* Platform codes for ekdxml: how many system-component values each
 * component of the file holds. 912, 615 and 176: all six; 21: start disk,
 * total disks and two strings that are dropped; any other: start disk and
 * total disks only (icon 0, texts empty). 0: the running system's code (912
 * on NT, 615 on Windows 95, 6 otherwise). Maps are always written with all
 * six values. */
#define DADOZ_PLATFORM_DEFAULT 0
#define DADOZ_PLATFORM_NT 912
#define DADOZ_PLATFORM_WIN95 615
#define DADOZ_PLATFORM_WINDOWS 176
#define DADOZ_PLATFORM_TWO_STRINGS 21
#define DADOZ_PLATFORM_OTHER 6

/* Loads the map file at `path` read with `platform_code`. A file that does
 * not exist is created empty. Returns a new handle, or NULL: message 2671
 * when the file cannot be opened even after creating it (also for an empty
 * path, a path that names no file, with neither a base name nor an
 * extension: ".", "dir\.", "C:", or a path with a directory, base name or
 * extension longer than 1023 characters) or a read of it fails part way (no
 * handle is given for the groups before the failure); 2672 when no memory
 * for the handle; 2641 when memory runs out while the file is opened or
 * read; 2640 when the file's status cannot be read; no message (*err NULL)
 * when a record anywhere in the file does not follow the map format.
 * Release the handle with ekdxmr(). */
DADOZ_API ekdx_map *DADOZ_CALL ekdxml(const char *path, char **err, int32_t platform_code);

/* Gives copies of the names of all groups in file order: *names a new array
 * of *count texts (NULL when there are none). 0; 1013 (message 2672) for a
 * null handle; 1008 (2641) when out of memory; 1003 when the group list and
 * the count disagree. */
DADOZ_API int32_t DADOZ_CALL ekdxmgln(ekdx_map *map, char ***names, uint16_t *count, char **err);

/* Gives the subgroup labels of `group` in order, each run of equal
 * neighbours once (subgroups a, a, b, a give a, b, a): *names a new array of
 * *count texts, NULL when the group has no components. 0; 126 (2673); 1008
 * without a message when out of memory. */
DADOZ_API int32_t DADOZ_CALL ekdxmsgln(ekdx_map *map, const char *group, char ***names,
                                       uint16_t *count, char **err);

/* Counts the components of `group` whose subgroup equals `subgroup`. 0;
 * 126 (2673). */
DADOZ_API int32_t DADOZ_CALL ekdxmgn(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t *count, char **err);

/* Adds a component, making the group when there is none of that name (a
 * new group is named by the base name of `group` read as a path, so
 * "tools.grp" makes a group "tools"). Source and destination are normalised
 * ("/" to "\", trailing blanks cut, a-z to A-Z); the texts `size`,
 * `start_disk`, `total_disks` and `icon` are read as numbers (absent when
 * not a number); the copy options are false; `extra1` and `extra2` are not
 * used. When the group has k components of an equal subgroup the new one
 * goes right after the last of them and *index is k + 1; otherwise it is
 * appended and *index is 1. Marks the map modified. 0; 1013 for a null
 * handle; 1008 when out of memory (the map is then unchanged). No error
 * text. */
DADOZ_API int32_t DADOZ_CALL ekdxmi(ekdx_map *map, const char *group, const char *subgroup,
                                    uint16_t *index, const char *source, const char *destination,
                                    const char *size, const char *start_disk,
                                    const char *total_disks, const char *icon,
                                    const char *program_group, const char *item,
                                    const char *command, const char *extra1, const char *extra2);

/* Removes the n-th component of `group` with that subgroup and marks the
 * map modified. n = 0, or fewer matching components than n: nothing
 * happens. 0; 126 (2673). */
DADOZ_API int32_t DADOZ_CALL ekdxmd(ekdx_map *map, const char *group, const char *subgroup,
                                    uint16_t n, char **err);

/* Getters: *out receives a new text of one field of the selected component
 * (NULL on failure). Source and destination as held; size as unsigned
 * decimal; the copy options "TRUE" or "FALSE". 0; 126 (2673); 127 (2674),
 * for the size getter 127 (2675) also when the size is absent; 1008
 * (2641). */
DADOZ_API int32_t DADOZ_CALL ekdxmgs(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, char **out, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmgd(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, char **out, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmgz(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, char **out, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmgi(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, char **out, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmga(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, char **out, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmgp(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, char **out, char **err);

/* Setters: set one field of the selected component from `text` and mark
 * the map modified. Source and destination are stored as given (not
 * normalised); the size is read as a number and becomes absent when the
 * text is not one (such a map cannot be saved until it is set again); the
 * copy options become true when the text is "TRUE" (ASCII case ignored),
 * false otherwise. 0; 126 (2673); 127 (2674) when no component is selected,
 * the map then not marked modified; 1008 (2641). */
DADOZ_API int32_t DADOZ_CALL ekdxmss(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, const char *text, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmsd(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, const char *text, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmsz(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, const char *text, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmsi(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, const char *text, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmsa(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, const char *text, char **err);
DADOZ_API int32_t DADOZ_CALL ekdxmsp(ekdx_map *map, const char *group, const char *subgroup,
                                     uint16_t n, const char *text, char **err);

/* Writes the map back as an aligned table, when it was modified since it
 * was loaded (once modified, every later save writes). The old file is
 * replaced only when the whole new one was written; on any failure it stays
 * as it was. 0; 1013 for a null handle; 1001 when the file's status cannot
 * be read before or after writing; 1006 when another program changed the
 * file since it was loaded or last saved (nothing written); 1040
 * (DADOZ_UNWRITABLE_VALUE, nothing written) when a component that would be
 * written holds an absent number, a string holding a double quote or a
 * carriage return right before a line feed or longer than 2048 characters,
 * or belongs to a group whose name is not a name of
 * the file syntax (a letter or "_", then letters, digits and "_"; not a
 * keyword such as "if" or "true"), or when the map was read with a platform
 * code of a short layout (its saved form would not load with that code);
 * 5 when memory runs out while the file's status is read; 5 or 29 (or
 * another file-error code, such as 27 for a read-only file) when the file
 * cannot be written. No error text. */
DADOZ_API int32_t DADOZ_CALL ekdxms(ekdx_map *map);

/* Releases the handle and everything it holds; nothing is saved. 0; 1013
 * for a null handle. */
DADOZ_API int32_t DADOZ_CALL ekdxmr(ekdx_map *map);
/* ---- end map files ---- */

/* ---- begin release lists ---- */
/* Release lists (ekdxl...): a release file names the releases of a product
 * line and the packages each release is made of; releases share packages
 * that they list under the same section name (letter case, and the blanks
 * around the name, ignored).
 *
 * Releases are found by name and packages by section name, both without
 * regard to ASCII case (a section name also without the blanks around it,
 * as the file's reader finds it); where two releases share a name, the
 * first in list order is the one found. Every function given a null handle returns 1019
 * (DADOZ_RELEASE_NULL_HANDLE) and does nothing else. An out text or array is
 * NULL when its copy cannot be allocated (the code is still 0); a setter
 * whose copy cannot be allocated returns 1008 and changes nothing. A NULL
 * text given to a setter is taken as the empty text.
 *
 * The modified flag is set by ekdxli and ekdxld only; field changes and
 * ekdxlsp are written only by a forced save (see ekdxls). */

/* Loads the release file `file_name` and returns a new handle, or NULL:
 * with message 2679 when the handle cannot be allocated, 2641 when memory
 * runs out while reading (also: a list of more than 65535 names), 2640 when
 * the file's status cannot be read (a file that does not exist, one that
 * cannot be opened for reading, such as a directory, or one whose reading
 * fails part way). A file
 * whose "General"/"FORMAT_VERSION" is not "1.0.0.0.0" (letter case ignored)
 * gives NULL without a message and leaves *err as it was. On success *err is
 * set to NULL. Values are read whole, however long. */
DADOZ_API ekdx_release *DADOZ_CALL ekdxll(const char *file_name, char **err);

/* All release names in list order: *names a new array of *count copies
 * (NULL when there are none). Returns 0. */
DADOZ_API int32_t DADOZ_CALL ekdxlgl(ekdx_release *handle, char ***names, uint16_t *count);

/* Appends a release of that name with empty fields and no packages, even
 * when one of that name exists; sets the modified flag. Returns 0; 1 when
 * the name cannot be copied; 5 when the release cannot be made (also when
 * the handle already holds 65535 releases). */
DADOZ_API int32_t DADOZ_CALL ekdxli(ekdx_release *handle, const char *name);

/* Removes the first release of that name and releases one reference to each
 * package its list names (a package no release refers to any more is not
 * written again); a later release of the same name is then the one found.
 * Sets the modified flag. Returns 0; 1020 when no release has that name. */
DADOZ_API int32_t DADOZ_CALL ekdxld(ekdx_release *handle, const char *name);

/* The release's description: a copy in *description. 0; 1020 when not found. */
DADOZ_API int32_t DADOZ_CALL ekdxlgd(ekdx_release *handle, const char *name, char **description);
/* Replaces the release's description. 0; 1020 when not found; 1008 out of memory. */
DADOZ_API int32_t DADOZ_CALL ekdxlsd(ekdx_release *handle, const char *name,
                                     const char *description);
/* The release's version ("VERSION"). 0; 1020 when not found. */
DADOZ_API int32_t DADOZ_CALL ekdxlgv(ekdx_release *handle, const char *name, char **version);
/* Replaces the release's version. 0; 1020 when not found; 1008 out of memory. */
DADOZ_API int32_t DADOZ_CALL ekdxlsv(ekdx_release *handle, const char *name, const char *version);
/* The release's part number ("PART_NUMBER"). 0; 1020 when not found. */
DADOZ_API int32_t DADOZ_CALL ekdxlgpn(ekdx_release *handle, const char *name, char **part_number);
/* Replaces the release's part number. 0; 1020 when not found; 1008 out of memory. */
DADOZ_API int32_t DADOZ_CALL ekdxlspn(ekdx_release *handle, const char *name,
                                      const char *part_number);

/* The names (the "NAME" values, not the section names) of the release's
 * packages in list order: *names a new array of *count copies (NULL when the
 * release has none). 0; 1020 when the release is not found. */
DADOZ_API int32_t DADOZ_CALL ekdxlgp(ekdx_release *handle, const char *name, char ***names,
                                     uint16_t *count);

/* Replaces the release's package list by the `count` package section names
 * given. A section name already registered is shared (and counted once more);
 * a new one is registered with that text as section name and name and every
 * other field empty. The packages of the old list stay registered and are
 * written by the next save. The modified flag is not changed. Returns 0; 117
 * when no release has that name; 1008 when memory runs out (nothing is
 * changed then). */
DADOZ_API int32_t DADOZ_CALL ekdxlsp(ekdx_release *handle, const char *name,
                                     const char *const *sections, uint16_t count);

/* Package fields, by the package's section name. Each getter stores a copy
 * in its out text and returns 0, or 1029 when no registered package has that
 * section name; each setter replaces the field (seen through every release
 * that lists the package) and returns 0, 1029, or 1008 out of memory. The
 * modified flag is not changed. */
/* description ("DESCRIPTION") */
DADOZ_API int32_t DADOZ_CALL ekdxlpgd(ekdx_release *handle, const char *section, char **text);
DADOZ_API int32_t DADOZ_CALL ekdxlpsd(ekdx_release *handle, const char *section, const char *text);
/* version ("VERSION") */
DADOZ_API int32_t DADOZ_CALL ekdxlpgv(ekdx_release *handle, const char *section, char **text);
DADOZ_API int32_t DADOZ_CALL ekdxlpsv(ekdx_release *handle, const char *section, const char *text);
/* operating system ("OS") */
DADOZ_API int32_t DADOZ_CALL ekdxlpgo(ekdx_release *handle, const char *section, char **text);
DADOZ_API int32_t DADOZ_CALL ekdxlpso(ekdx_release *handle, const char *section, const char *text);
/* operating-system version ("OS_VERSION") */
DADOZ_API int32_t DADOZ_CALL ekdxlpgov(ekdx_release *handle, const char *section, char **text);
DADOZ_API int32_t DADOZ_CALL ekdxlpsov(ekdx_release *handle, const char *section, const char *text);
/* medium ("MEDIA"; written back when not empty) */
DADOZ_API int32_t DADOZ_CALL ekdxlpgm(ekdx_release *handle, const char *section, char **text);
DADOZ_API int32_t DADOZ_CALL ekdxlpsm(ekdx_release *handle, const char *section, const char *text);
/* long name ("LONG_NAME") */
DADOZ_API int32_t DADOZ_CALL ekdxlpgl(ekdx_release *handle, const char *section, char **text);
DADOZ_API int32_t DADOZ_CALL ekdxlpsl(ekdx_release *handle, const char *section, const char *text);

/* Writes the release file back, replacing it only once the new text is
 * whole (a failed save leaves the old file as it was). Nothing is written,
 * and 0 returned, when the file can no longer be opened for reading (it is
 * gone, or may not be read); but 1007 when it cannot be opened for want of
 * file handles or because another program holds it locked. With
 * `force` 0 it is written only when the handle's modified flag is set and
 * the file is unchanged since the load; the load's record of the file is
 * never renewed, so after one save an unforced save writes nothing. A
 * nonzero `force` writes while the file exists. Returns 0; 1019 for a null
 * handle; 1007 when the file's status cannot be read (unforced) or the new
 * file cannot be written; 1008 when memory runs out at any step (the file
 * as it was);
 * 1040 when a value would not read back as it is (a line end in a value,
 * blanks at either end of a value, a value wrapped in quotes, or a release
 * name or package section name that is empty, blanks only or holds a comma)
 * or a section would be read under another's name (a release or package
 * section named "General", a package section named like a release, two
 * releases whose names differ only in blanks around them; packages named
 * so are one package);
 * 1041 when memory ran out while the file was loaded. Nothing is written
 * with 1040 or 1041. */
DADOZ_API int32_t DADOZ_CALL ekdxls(ekdx_release *handle, int32_t force);

/* Releases the handle with every release and package. Returns 0. */
DADOZ_API int32_t DADOZ_CALL ekdxlr(ekdx_release *handle);
/* ---- end release lists ---- */

/* ---- begin overlay files ---- */
/* Overlay files (ekdxo...): overlays, each with a description and the list
 * of products it covers.
 *
 * Overlays are found by name without regard to ASCII case; where two share
 * a name, the first in list order is the one found. Every function given a
 * null handle returns 1018 (DADOZ_OVERLAY_NULL_HANDLE) and does nothing
 * else; every function given an overlay name that is not in the file returns
 * 121 and changes nothing. An out text or array is NULL when its copy cannot
 * be allocated (the code is still 0). */

/* Loads the overlay file and returns a new handle, or NULL with message 2678
 * (the handle cannot be allocated), 2641 (memory ran out while reading; also
 * a list of more than 65535 names) or 2640 (the file's status cannot be
 * read, also when it does not exist, cannot be opened for reading or its
 * reading fails part way). On
 * success *err is set to NULL. */
DADOZ_API ekdx_overlay *DADOZ_CALL ekdxol(const char *file_name, char **err);

/* All overlay names in list order: a new array of *count copies (NULL when
 * there are none). Returns 0. */
DADOZ_API int32_t DADOZ_CALL ekdxogl(ekdx_overlay *handle, char ***names, uint16_t *count);

/* Appends an overlay of that name with an empty description and no
 * products, even when one of that name exists; sets the modified flag.
 * Returns 0; 1008 when memory runs out or the handle holds 65535 overlays. */
DADOZ_API int32_t DADOZ_CALL ekdxoi(ekdx_overlay *handle, const char *name);

/* Removes the first overlay of that name (a later one of the same name is
 * then the one found); sets the modified flag. Returns 0 or 121. */
DADOZ_API int32_t DADOZ_CALL ekdxod(ekdx_overlay *handle, const char *name);

/* The overlay's description: a copy in *description. Returns 0 or 121. */
DADOZ_API int32_t DADOZ_CALL ekdxogd(ekdx_overlay *handle, const char *name, char **description);

/* Replaces the overlay's description; the modified flag is not changed.
 * Returns 0, 121, or 1008 when memory runs out (nothing changed). */
DADOZ_API int32_t DADOZ_CALL ekdxosd(ekdx_overlay *handle, const char *name,
                                     const char *description);

/* The overlay's products in list order: a new array of *count copies (NULL
 * when it has none). Returns 0 or 121. */
DADOZ_API int32_t DADOZ_CALL ekdxogm(ekdx_overlay *handle, const char *name, char ***products,
                                     uint16_t *count);

/* Replaces the overlay's products by the `count` texts given, in order (0
 * leaves it without products); sets the modified flag. Returns 0; 121; 1008
 * with message 2641 when memory runs out (nothing changed). Code 120
 * (message 2670) is for an overlay without any product list, which this
 * library never makes: every overlay, inserted or read, has one. On success
 * *err is set to NULL. */
DADOZ_API int32_t DADOZ_CALL ekdxosm(ekdx_overlay *handle, const char *name,
                                     const char *const *products, uint16_t count, char **err);

/* Writes the overlay file back, by the rules of ekdxls: crash-safe; nothing
 * written (0) when the file can no longer be opened for reading (1007 when
 * for want of file handles or for another program's lock); unforced,
 * only after an insert, a delete or a product replacement and while the file
 * is unchanged since the load. The file ends with the last product, without
 * a line end. Returns 0; 1018 for a null handle; 1007 when the file's
 * status cannot be read (unforced) or the new file cannot be written; 1008
 * when memory runs out at any step (the file as it was); 1040 when a value
 * would not read back as it is (see ekdxls; overlay names and products
 * likewise, and an overlay named "Overlays"). */
DADOZ_API int32_t DADOZ_CALL ekdxos(ekdx_overlay *handle, int32_t force);

/* Releases the handle with every overlay. Returns 0. */
DADOZ_API int32_t DADOZ_CALL ekdxor(ekdx_overlay *handle);
/* ---- end overlay files ---- */

#ifdef __cplusplus
}
#endif

#endif /* DADOZ_H */
