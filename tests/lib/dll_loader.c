/* A vendor's Windows program that loads machinecode.dll at run time, by
 * the full path given, and prints the machine code it makes for a name;
 * with no name, for 张三科技. Only the header's types are used: the
 * functions come from GetProcAddress. */
#include <windows.h>

#include <stdio.h>

#define MACHINECODE_STATIC /* no import declarations: nothing is linked */
#include <machinecode.h>

typedef mc_status (*machine_code_function)(const char*, int, char*, size_t, size_t*);
typedef const char* (*version_function)(void);

int main(int argc, char** argv) {
  /* UTF-8, as the interface takes it, whatever the console's code page. */
  const char* name = argc > 2 ? argv[2] : "\xE5\xBC\xA0\xE4\xB8\x89\xE7\xA7\x91\xE6\x8A\x80";
  HMODULE library = LoadLibraryExA(argv[1], NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s: error %lu\n", argv[1], GetLastError());
    return 2;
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
