# Prints the code-signing settings of branding.cmake, checked, one
# NAME=value a line, for scripts/package:
#   cmake [-DCODE_SIGNING_PKCS12=FILE ...] -P cmake/code_signing_settings.cmake
include("${CMAKE_CURRENT_LIST_DIR}/check_branding.cmake")
if(CODE_SIGNING_NESTED_SHA1)
  set(CODE_SIGNING_NESTED_SHA1 ON)
else()
  set(CODE_SIGNING_NESTED_SHA1 OFF)
endif()
foreach(setting IN ITEMS CODE_SIGNING_PKCS12 CODE_SIGNING_URL CODE_SIGNING_TIMESTAMP_URL
                         CODE_SIGNING_NESTED_SHA1)
  # message() writes to standard error; echo keeps standard output for the values.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${setting}=${${setting}}")
endforeach()
