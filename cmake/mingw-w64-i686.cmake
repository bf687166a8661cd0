# The 32-bit Windows programs, cross-built with mingw-w64: the ones handed
# to customers, since they run on 32-bit and 64-bit Windows alike. Nothing
# here runs them (no 32-bit Wine on these machines): their tests are the
# checks of the build itself.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
