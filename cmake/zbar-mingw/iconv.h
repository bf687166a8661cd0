/* The iconv calls zbar's QR text decoder makes, for the Windows build of
   its library: mingw-w64 has no iconv, and Debian packages none for it.
   Only conversions to UTF-8 are offered, from the character sets zbar
   names (UTF-8, ISO8859-n, SJIS, BIG-5, CP437), through the code pages of
   Windows' own MultiByteToWideChar and WideCharToMultiByte. */
#ifndef MACHINECODE_ZBAR_ICONV_H
#define MACHINECODE_ZBAR_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* to, const char* from);
size_t iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
