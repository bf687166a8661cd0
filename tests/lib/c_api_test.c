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
    check(mc_machine_code(name, 0, small, sizeof small, &needed) == MC_BUFFER_TOO_SMALL, "a small buffer");
    check(strlen(small) == 4 && strncmp(small, code, 4) == 0, "what fits, terminated");
  }
  /* Read back: the name as given, trimmed. */
  check(mc_decode(code, identifier, sizeof identifier, NULL, decoded_name, sizeof decoded_name,
                  &name_needed) == MC_OK, "mc_decode");
  check(strcmp(decoded_name, name) == 0, "the decoded name");
  check(mc_dialog_identifier(0, message, sizeof message, NULL) == MC_OK &&
            strcmp(message, identifier) == 0, "the dialog's identifier is the code's");

  /* The refusals, each with its own status and a message. */
  check(mc_machine_code("abcd", 0, code, sizeof code, NULL) == MC_NAME_TOO_SHORT, "a short name");
  check(mc_last_message(message, sizeof message, NULL) == MC_OK && strlen(message) > 0,
        "the refusal's message");
  check(mc_machine_code("abcde\xF0\x9F\x98\x80", 0, code, sizeof code, NULL) == MC_NAME_NOT_ENCODABLE,
        "a character code page 936 lacks");
  check(mc_machine_code("ab\ncde", 0, code, sizeof code, NULL) == MC_NAME_HAS_CONTROL_CHARACTER,
        "a line break inside");
  check(mc_machine_code(NULL, 0, code, sizeof code, NULL) == MC_INVALID_ARGUMENT, "a NULL name");
  check(mc_decode("not a code!", identifier, sizeof identifier, NULL, decoded_name,
                  sizeof decoded_name, NULL) == MC_MALFORMED_CODE, "a malformed code");
  check(mc_last_message(message, sizeof message, NULL) == MC_OK && strstr(message, "'!'") != NULL,
        "the malformed code's message names the character");
  check(strlen(mc_status_text(MC_RIGHTS_MISSING)) > 0, "mc_status_text");

  if (failures != 0) return 1;
  mc_machine_code(name, 0, code, sizeof code, NULL);
  printf("%s\n", code);
  return 0;
}
