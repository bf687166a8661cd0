/* libmachinecode: the machine code tool's identifier core for the
 * vendor's own programs, in plain C. The same compositions, hardware
 * queries, refusals and scrambler as the tool, so that a registration can
 * be checked against the machine it runs on.
 *
 * Text goes in and out as UTF-8. Every function that writes text writes it
 * into the caller's buffer of `size` bytes, NUL included; where it does not
 * fit, the function writes what fits (NUL-terminated, if size > 0), returns
 * MC_BUFFER_TOO_SMALL and, where `needed` is not NULL, sets *needed to the
 * size the whole text takes. `needed` is set on success too. The library
 * keeps no memory the caller has to free, and returns no pointer but to its
 * own constant strings. No function throws or aborts: an unexpected failure
 * inside is MC_INTERNAL_ERROR.
 *
 * Threads: the functions that read the machine (the identifiers and the
 * machine code) run one at a time across the process, on a lock inside the
 * library, because the processor query binds for a moment to each processor
 * in turn: on Linux the calling thread, on Windows the whole process (as
 * SetProcessAffinityMask does), and restores the affinity before it
 * returns. Other threads of a Windows process run on the chosen processor
 * during that moment. Decoding and the other functions touch no shared
 * state and may run on any thread at any time. */
#ifndef MACHINECODE_H
#define MACHINECODE_H

#include <stddef.h>

#if defined(_WIN32)
#if defined(MACHINECODE_BUILDING_LIBRARY)
#define MC_API __declspec(dllexport)
#elif defined(MACHINECODE_STATIC)
#define MC_API
#else
#define MC_API __declspec(dllimport)
#endif
#else
#define MC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum mc_status {
  MC_OK = 0,
  MC_BUFFER_TOO_SMALL = 1,   /* *needed says how large it must be */
  MC_INVALID_ARGUMENT = 2,   /* a NULL text, or a buffer that is NULL with size > 0 */
  MC_NAME_TOO_SHORT = 3,     /* fewer than 5 bytes of code page 936 after trimming */
  MC_NAME_NOT_ENCODABLE = 4, /* a character code page 936 cannot hold, or not UTF-8 */
  MC_RIGHTS_MISSING = 5,     /* a hardware source needs rights the process lacks */
  MC_PROCESSOR_OUT_OF_REACH =
      7, /* the identifier rests on processor 0, which the process may not use */
  MC_NAME_HAS_CONTROL_CHARACTER = 9, /* a line break, a tab, ... inside the name */
  MC_MACHINE_NOT_VISIBLE = 12, /* the process sees no disk and no network adapter (a container) */
  MC_NAME_TOO_LONG = 13,       /* the name is longer than the tool takes */
  MC_MALFORMED_CODE = 20,      /* a text no machine code tool wrote, or of another key */
  /* mc_check_registration: why a registration code does not fit */
  MC_REGISTRATION_MALFORMED = 21,  /* no registration code: mistyped, cut short, another text */
  MC_REGISTRATION_FORGED = 22,     /* the signature does not verify: another key, a changed field */
  MC_REGISTRATION_OTHER_NAME = 23, /* issued for another name */
  MC_REGISTRATION_OTHER_MACHINE =
      24,                           /* issued for another machine; the message says what changed */
  MC_REGISTRATION_EXPIRED = 25,     /* past its last valid day */
  MC_REGISTRATION_UNAVAILABLE = 26, /* no public key built in and none given */
  MC_INTERNAL_ERROR = 99
} mc_status;

/* The library's version, e.g. "0.1.0". */
MC_API const char* mc_version(void);

/* 16 hex digits that tell builds with different scrambler settings apart
 * (a hash of key, multiplier and addend, not the values): a decoder and a
 * tool read each other's codes only where these match. */
MC_API const char* mc_branding_fingerprint(void);

/* A sentence in English for a status, e.g. for MC_NAME_TOO_SHORT. */
MC_API const char* mc_status_text(mc_status status);

/* The message that the last failing call on this thread gave, with its
 * details (the character that cannot be encoded, the device that needs
 * rights, the position of a stray character in a code, the buffer that is
 * too small). Every other function that returns a status other than MC_OK
 * leaves a message for its status, and one that succeeds leaves an empty
 * one; this one leaves the message as it is, whatever it returns, so that
 * a size query and the call after it read the same message. */
MC_API mc_status mc_last_message(char* text, size_t size, size_t* needed);

/* The machine identifiers of this machine, as composed (code page 936
 * bytes given as UTF-8; a byte that is no character of it as \xNN). */
MC_API mc_status mc_primary_identifier(char* identifier, size_t size, size_t* needed);
MC_API mc_status mc_secondary_identifier(char* identifier, size_t size, size_t* needed);
/* The one the tool's dialog would make the code from: the primary, or the
 * secondary when it is too short or `special` (the check box 特殊处理) is
 * non-zero. MC_MACHINE_NOT_VISIBLE, MC_RIGHTS_MISSING or
 * MC_PROCESSOR_OUT_OF_REACH where the tool would refuse to make a code. */
MC_API mc_status mc_dialog_identifier(int special, char* identifier, size_t size, size_t* needed);

/* The machine code for `name` on this machine, by the tool's own road and
 * with its refusals: the code `machinecode --yes --name NAME` prints. */
MC_API mc_status mc_machine_code(const char* name, int special, char* code, size_t size,
                                 size_t* needed);

/* A machine code read back: the identifier and the name it holds (split
 * at the first "#*"). White space around and inside the code is ignored.
 * Both buffers are written and both sizes set; where one fails, the status
 * and the message are those of the first that failed (the identifier's,
 * then the name's). */
MC_API mc_status mc_decode(const char* code, char* identifier, size_t identifier_size,
                           size_t* identifier_needed, char* name, size_t name_size,
                           size_t* name_needed);

/* Whether `registration` (a registration code as the vendor's
 * machinecode-issue printed it; white space, wrapping and case do not
 * matter) was signed by the vendor for `name` (UTF-8, taken as
 * mc_machine_code takes it) and for this machine, and has not expired.
 * `public_key` is the vendor's public key as keygen prints it, or NULL for
 * the one built in (REGISTRATION_PUBLIC_KEY).
 *
 * MC_OK: `expires` gets the last valid day as "YYYY-MM-DD" (UTC), or "" for
 * none, and `features` the vendor's features text (may be ""). Otherwise a
 * MC_REGISTRATION_* status, the name's refusal (MC_NAME_TOO_SHORT, ...),
 * or this machine's (MC_RIGHTS_MISSING, MC_PROCESSOR_OUT_OF_REACH,
 * MC_MACHINE_NOT_VISIBLE: the identifier cannot be read from this process,
 * which says nothing about whether the code fits); mc_last_message says
 * why, for MC_REGISTRATION_OTHER_MACHINE what changed ("the network
 * adapter changed"). A `public_key` that is given but malformed is
 * MC_INVALID_ARGUMENT. The machine is read only for a code signed for
 * this name, on the library's lock as mc_machine_code reads it. */
MC_API mc_status mc_check_registration(const char* registration, const char* name,
                                       const char* public_key, char* expires, size_t expires_size,
                                       size_t* expires_needed, char* features, size_t features_size,
                                       size_t* features_needed);

#ifdef __cplusplus
}
#endif

#endif /* MACHINECODE_H */
