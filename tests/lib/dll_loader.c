/* A vendor's Windows program that loads machinecode.dll at run time, by
 * the full path given, and prints the machine code it makes for a name;
 * with no name, for 张三科技; or checks a registration code (below). Only
 * the header's types are used: the functions come from GetProcAddress. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#define MACHINECODE_STATIC /* no import declarations: nothing is linked */
#include <machinecode.h>

typedef mc_status (*machine_code_function)(const char*, int, char*, size_t, size_t*);
typedef const char* (*version_function)(void);
typedef mc_status (*identifier_function)(int, char*, size_t, size_t*);
typedef mc_status (*check_function)(const char*, const char*, const char*, char*, size_t, size_t*,
                                    char*, size_t, size_t*);
typedef mc_status (*message_function)(char*, size_t, size_t*);

/* dll_loader DLL --identifier: the identifier the dialog would use;
 * dll_loader DLL --check REGISTRATION NAME_HEX PUBLIC_KEY: the check's
 * status and, where it fits, its expiry and features, else its message.
 * The name comes as the hex of its UTF-8, which Wine's command line in the
 * ANSI code page would not carry. */
static int Registration(HMODULE library, int argc, char** argv) {
  identifier_function identifier =
      (identifier_function)(void (*)(void))GetProcAddress(library, "mc_dialog_identifier");
  check_function check =
      (check_function)(void (*)(void))GetProcAddress(library, "mc_check_registration");
  message_function message =
      (message_function)(void (*)(void))GetProcAddress(library, "mc_last_message");
  if (identifier == NULL || check == NULL || message == NULL) {
    fprintf(stderr, "the library lacks its functions\n");
    return 2;
  }
  char text[4096], expires[16], features[128];
  if (argc == 3) {
    const mc_status status = identifier(0, text, sizeof text, NULL);
    printf("%s\n", status == MC_OK ? text : "");
    return status == MC_OK ? 0 : 1;
  }
  if (argc != 6) return 2;
  char name[1024] = {0};
  for (size_t i = 0; argv[4][2 * i] != '\0' && argv[4][2 * i + 1] != '\0' && i + 1 < sizeof name;
       ++i) {
    unsigned byte = 0;
    if (sscanf(argv[4] + 2 * i, "%2x", &byte) != 1) return 2;
    name[i] = (char)byte;
  }
  const mc_status status = check(argv[3], name, argv[5], expires, sizeof expires, NULL,
                                 features, sizeof features, NULL);
  message(text, sizeof text, NULL);
  printf("%d %s\n", (int)status, status == MC_OK ? expires : text);
  if (status == MC_OK) printf("%s\n", features);
  return 0;
}

int main(int argc, char** argv) {
  /* UTF-8, as the interface takes it, whatever the console's code page. */
  const char* name = argc > 2 ? argv[2] : "\xE5\xBC\xA0\xE4\xB8\x89\xE7\xA7\x91\xE6\x8A\x80";
  HMODULE library = LoadLibraryExA(argv[1], NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s: error %lu\n", argv[1], GetLastError());
    return 2;
  }
  if (argc > 2 && (strcmp(argv[2], "--identifier") == 0 || strcmp(argv[2], "--check") == 0)) {
    const int ended = Registration(library, argc, argv);
    FreeLibrary(library);
    return ended;
  }
  machine_code_function machine_code =
      (machine_code_function)(void (*)(void))GetProcAddress(library, "mc_machine_code");
  version_function version =
      (version_function)(void (*)(void))GetProcAddress(library, "mc_version");
  if (machine_code == NULL || version == NULL) {
    fprintf(stderr, "the library lacks its functions\n");
    return 2;
  }
  char code[4096];
  const mc_status status = machine_code(name, 0, code, sizeof code, NULL);
  if (status != MC_OK) {
    fprintf(stderr, "mc_machine_code: status %d\n", (int)status);
    return 1;
  }
  printf("%s\n", code);
  fprintf(stderr, "machinecode.dll %s\n", version());
  FreeLibrary(library);
  return 0;
}
