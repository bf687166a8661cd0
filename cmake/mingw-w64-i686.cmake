# The 32-bit Windows programs, cross-built with mingw-w64: the ones handed
# to customers, since they run on 32-bit and 64-bit Windows alike. This
# host's kernel runs no 32-bit x86 code, so no emulator is named: ctest
# here runs the checks of the build itself, and the test programs run in a
# test machine (tests/vm/windows32.py).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
