/* The C interface as a vendor's C99 program uses it, through the installed
 * header and library alone. Prints the machine code for the name given,
 * after checking the rest of the interface; exits non-zero on a fault. */
#include <machinecode.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
  }
}

/* A call that fails: its status, and the message it leaves, which must
 * hold `says` (the buffer whose status is returned, the reason). */
static void check_failure(const char* what, mc_status got, mc_status status, const char* says) {
  char message[1024], line[1024];
  size_t needed = 0;
  snprintf(line, sizeof line, "%.100s: status %d, expected %d", what, (int)got, (int)status);
  check(got == status, line);
  /* The size first, then the message: both calls read the same one. */
  check(mc_last_message(NULL, 0, &needed) == MC_BUFFER_TOO_SMALL, "a size query of the message");
  snprintf(line, sizeof line, "%.100s: the message is %s", what, needed > 1 ? "there" : "empty");
  check(needed > 1 && needed <= sizeof message, line);
  check(mc_last_message(message, sizeof message, NULL) == MC_OK, "the message read");
  snprintf(line, sizeof line, "%.100s: the message \"%.600s\" lacks \"%.100s\"", what, message,
           says);
  check(strstr(message, says) != NULL, line);
  check(strlen(message) + 1 == needed, "the message as long as its size query said");
}

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "张三科技";
  char code[4096], identifier[512], decoded_name[4096], message[1024];
  size_t needed = 0, name_needed = 0;

  check(strlen(mc_version()) > 0, "mc_version");
  check(strlen(mc_branding_fingerprint()) == 16, "mc_branding_fingerprint has 16 digits");
  check(mc_primary_identifier(identifier, sizeof identifier, &needed) == MC_OK, "primary");
  check(needed == strlen(identifier) + 1, "needed counts the NUL");
  check(mc_secondary_identifier(identifier, sizeof identifier, NULL) == MC_OK, "secondary");
  check(strchr(identifier, '_') != NULL, "the secondary holds its underscore");

  /* The size first, then the code. */
  check(mc_machine_code(name, 0, NULL, 0, &needed) == MC_BUFFER_TOO_SMALL, "a size query");
  check(needed > 1 && needed <= sizeof code, "the size a code takes");
  check(mc_machine_code(name, 0, code, sizeof code, NULL) == MC_OK, "mc_machine_code");
  check(strlen(code) + 1 == needed, "the code as long as said");
  /* A buffer too small gets what fits, terminated. */
  {
    char small[5];
    check(mc_machine_code(name, 0, small, sizeof small, &needed) == MC_BUFFER_TOO_SMALL,
          "a small buffer");
    check(strlen(small) == 4 && strncmp(small, code, 4) == 0, "what fits, terminated");
  }
  /* Read back: the name as given, trimmed. */
  check(mc_decode(code, identifier, sizeof identifier, NULL, decoded_name, sizeof decoded_name,
                  &name_needed) == MC_OK,
        "mc_decode");
  check(strcmp(decoded_name, name) == 0, "the decoded name");
  check(mc_dialog_identifier(0, message, sizeof message, NULL) == MC_OK &&
            strcmp(message, identifier) == 0,
        "the dialog's identifier is the code's");

  /* The refusals, each with its own status and a message. */
  check(mc_machine_code("abcd", 0, code, sizeof code, NULL) == MC_NAME_TOO_SHORT, "a short name");
  check(mc_last_message(message, sizeof message, NULL) == MC_OK && strlen(message) > 0,
        "the refusal's message");
  check(
      mc_machine_code("abcde\xF0\x9F\x98\x80", 0, code, sizeof code, NULL) == MC_NAME_NOT_ENCODABLE,
      "a character code page 936 lacks");
  check(mc_machine_code("ab\ncde", 0, code, sizeof code, NULL) == MC_NAME_HAS_CONTROL_CHARACTER,
        "a line break inside");
  check(mc_machine_code(NULL, 0, code, sizeof code, NULL) == MC_INVALID_ARGUMENT, "a NULL name");
  check(mc_decode("not a code!", identifier, sizeof identifier, NULL, decoded_name,
                  sizeof decoded_name, NULL) == MC_MALFORMED_CODE,
        "a malformed code");
  check(mc_last_message(message, sizeof message, NULL) == MC_OK && strstr(message, "'!'") != NULL,
        "the malformed code's message names the character");
  check(strlen(mc_status_text(MC_RIGHTS_MISSING)) > 0, "mc_status_text");

  /* Every failing call leaves a message that goes with its status and
   * names the buffer whose status is returned. */
  {
    char small[4], tiny[2];
    check_failure("a size query of the code", mc_machine_code(name, 0, NULL, 0, &needed),
                  MC_BUFFER_TOO_SMALL, "the code buffer has no room");
    check_failure("a small code buffer", mc_machine_code(name, 0, small, sizeof small, NULL),
                  MC_BUFFER_TOO_SMALL, "the code buffer holds 4 bytes");
    check_failure("a NULL code buffer with a size", mc_machine_code(name, 0, NULL, 8, NULL),
                  MC_INVALID_ARGUMENT, "the code buffer is NULL");
    check_failure("a size query of the primary", mc_primary_identifier(NULL, 0, NULL),
                  MC_BUFFER_TOO_SMALL, "the identifier buffer has no room");
    check_failure("a small secondary buffer", mc_secondary_identifier(small, sizeof small, NULL),
                  MC_BUFFER_TOO_SMALL, "the identifier buffer holds 4 bytes");
    check_failure("a NULL dialog identifier buffer", mc_dialog_identifier(0, NULL, 8, NULL),
                  MC_INVALID_ARGUMENT, "the identifier buffer is NULL");
    check_failure("a small dialog identifier buffer",
                  mc_dialog_identifier(1, tiny, sizeof tiny, NULL), MC_BUFFER_TOO_SMALL,
                  "the identifier buffer holds 2 bytes");
    check_failure("decoded: the name's buffer too small",
                  mc_decode(code, identifier, sizeof identifier, NULL, tiny, sizeof tiny, NULL),
                  MC_BUFFER_TOO_SMALL, "the name buffer holds 2 bytes");
    check_failure(
        "decoded: the identifier's buffer too small",
        mc_decode(code, small, sizeof small, NULL, decoded_name, sizeof decoded_name, NULL),
        MC_BUFFER_TOO_SMALL, "the identifier buffer holds 4 bytes");
    check_failure("decoded: both too small, the identifier's named",
                  mc_decode(code, small, sizeof small, NULL, tiny, sizeof tiny, NULL),
                  MC_BUFFER_TOO_SMALL, "the identifier buffer holds 4 bytes");
    check_failure("decoded: a size query of both",
                  mc_decode(code, NULL, 0, &needed, NULL, 0, &name_needed), MC_BUFFER_TOO_SMALL,
                  "the identifier buffer has no room");
    check(name_needed == strlen(name) + 1, "a size query of both sets the name's size too");
    check_failure("decoded: a NULL name buffer with a size",
                  mc_decode(code, identifier, sizeof identifier, NULL, NULL, 8, NULL),
                  MC_INVALID_ARGUMENT, "the name buffer is NULL");
    check_failure("decoded: a NULL code",
                  mc_decode(NULL, identifier, sizeof identifier, NULL, decoded_name,
                            sizeof decoded_name, NULL),
                  MC_INVALID_ARGUMENT, "the code is NULL");
    check_failure("decoded: not a code",
                  mc_decode("not a code!", identifier, sizeof identifier, NULL, decoded_name,
                            sizeof decoded_name, NULL),
                  MC_MALFORMED_CODE, "'!'");
    check_failure("a short name", mc_machine_code("abcd", 0, code, sizeof code, NULL),
                  MC_NAME_TOO_SHORT, "5");
    check_failure("a control character", mc_machine_code("ab\tcde", 0, code, sizeof code, NULL),
                  MC_NAME_HAS_CONTROL_CHARACTER, "U+0009");
    check_failure("a NULL name", mc_machine_code(NULL, 0, code, sizeof code, NULL),
                  MC_INVALID_ARGUMENT, "the name is NULL");
    /* A message read into a buffer too small is cut, and stays to be read whole. */
    {
      char whole[1024];
      check(mc_last_message(tiny, sizeof tiny, NULL) == MC_BUFFER_TOO_SMALL,
            "a small message buffer");
      check(mc_last_message(whole, sizeof whole, NULL) == MC_OK &&
                strstr(whole, "the name is NULL") != NULL,
            "the message stays after a short read of it");
    }
    /* A call that succeeds leaves no message. */
    check(mc_machine_code(name, 0, code, sizeof code, NULL) == MC_OK &&
              mc_last_message(message, sizeof message, NULL) == MC_OK && message[0] == '\0',
          "a call that succeeds leaves no message");
    /* Every status has its own words. */
    {
      const mc_status statuses[] = {MC_OK,
                                    MC_BUFFER_TOO_SMALL,
                                    MC_INVALID_ARGUMENT,
                                    MC_NAME_TOO_SHORT,
                                    MC_NAME_NOT_ENCODABLE,
                                    MC_RIGHTS_MISSING,
                                    MC_PROCESSOR_OUT_OF_REACH,
                                    MC_NAME_HAS_CONTROL_CHARACTER,
                                    MC_MACHINE_NOT_VISIBLE,
                                    MC_NAME_TOO_LONG,
                                    MC_MALFORMED_CODE,
                                    MC_INTERNAL_ERROR};
      size_t i;
      for (i = 0; i < sizeof statuses / sizeof statuses[0]; ++i) {
        check(strcmp(mc_status_text(statuses[i]), "unknown status") != 0, "mc_status_text");
      }
    }
  }

  if (failures != 0) return 1;
  mc_machine_code(name, 0, code, sizeof code, NULL);
  printf("%s\n", code);
  return 0;
}
