/* What zbar's configure would find for its decoding library alone, built
   for Windows with mingw-w64: the QR code reader only, no threads of its
   own (the decoder scans on the caller's thread), no video, window,
   JPEG or D-Bus. */
#define ENABLE_QRCODE 1
#define HAVE_ERRNO_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_UNISTD_H 1
#define ZNO_MESSAGES 1
