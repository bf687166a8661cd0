/* iconv over Windows' code page conversions: text of a code page is made
   wide (UTF-16) and that is made UTF-8. A conversion takes the whole input
   at once, as zbar gives it: a sequence cut at the end is reported as
   invalid (EILSEQ) rather than kept for a next call, which zbar never
   makes. */
#include "iconv.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

struct CharacterSet {
  const char* name;
  unsigned codePage;
};

/* zbar's names, and those of the same sets it might be given. */
static const struct CharacterSet kCharacterSets[] = {
    {"UTF-8", CP_UTF8},     {"UTF8", CP_UTF8},      {"SJIS", 932},
    {"SHIFT_JIS", 932},     {"BIG-5", 950},         {"BIG5", 950},
    {"CP437", 437},         {"ISO8859-1", 28591},   {"ISO8859-2", 28592},
    {"ISO8859-3", 28593},   {"ISO8859-4", 28594},   {"ISO8859-5", 28595},
    {"ISO8859-6", 28596},   {"ISO8859-7", 28597},   {"ISO8859-8", 28598},
    {"ISO8859-9", 28599},   {"ISO8859-10", 28600},  {"ISO8859-11", 874},
    {"ISO8859-13", 28603},  {"ISO8859-15", 28605},
};

static unsigned CodePageOf(const char* name) {
  size_t i;
  for (i = 0; i < sizeof kCharacterSets / sizeof kCharacterSets[0]; ++i) {
    if (_stricmp(kCharacterSets[i].name, name) == 0) return kCharacterSets[i].codePage;
  }
  return 0;
}

iconv_t iconv_open(const char* to, const char* from) {
  unsigned codePage;
  if (CodePageOf(to) != CP_UTF8) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  codePage = CodePageOf(from);
  /* A code page this Windows lacks (ISO8859-10 on some) is refused here,
     as iconv refuses a set it does not know. */
  if (codePage == 0 || (codePage != CP_UTF8 && !IsValidCodePage(codePage))) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  /* The code page itself is the handle: there is no state to keep. */
  return (iconv_t)(uintptr_t)codePage;
}

size_t iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft) {
  const unsigned codePage = (unsigned)(uintptr_t)cd;
  int wideLength, utf8Length;
  wchar_t* wide;
  /* A call without input resets the state, of which there is none. */
  if (in == NULL || *in == NULL || *inleft == 0) return 0;
  if (*inleft > INT_MAX) {
    errno = E2BIG;
    return (size_t)-1;
  }
  /* Invalid input is refused, not replaced: zbar tries its next guess. */
  wideLength = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, *in, (int)*inleft, NULL, 0);
  if (wideLength <= 0) {
    errno = EILSEQ;
    return (size_t)-1;
  }
  wide = (wchar_t*)malloc(sizeof(wchar_t) * (size_t)wideLength);
  if (wide == NULL) {
    errno = ENOMEM;
    return (size_t)-1;
  }
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, *in, (int)*inleft, wide, wideLength);
  utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, NULL, 0, NULL, NULL);
  if (utf8Length <= 0 || (size_t)utf8Length > *outleft) {
    free(wide);
    errno = utf8Length <= 0 ? EILSEQ : E2BIG;
    return (size_t)-1;
  }
  WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, *out, utf8Length, NULL, NULL);
  free(wide);
  *in += *inleft;
  *inleft = 0;
  *out += utf8Length;
  *outleft -= (size_t)utf8Length;
  return 0;
}

int iconv_close(iconv_t cd) {
  (void)cd;
  return 0;
}
