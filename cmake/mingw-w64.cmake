# What the two Windows toolchain files share: Debian's mingw-w64 compilers
# of the -posix thread model (the -win32 one has no std::mutex, which
# GoogleTest needs) for the target ${MINGW_TARGET}, static linking, and the
# oldest Windows the programs run on.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe imports system DLLs only. (The shipped ones are stripped too:
# machinecode_shipped_program in CMakeLists.txt.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC 12 warns of overlapping copies inside std::string's operator+ at -O2
# and above where there are none (GCC bug 105329).
set(CMAKE_C_FLAGS_INIT "-Wno-restrict")
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
