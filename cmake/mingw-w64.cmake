# Cross-compiling for Windows with Debian's MinGW-w64 (posix threads flavour).
# Included by the per-architecture toolchain files, which set ROMTOOLS_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ROMTOOLS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROMTOOLS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ROMTOOLS_MINGW_TRIPLE}-windres)

# Libraries and headers only from the MinGW sysroot; tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ROMTOOLS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static executables: no MinGW runtime DLLs to ship beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Programs and tests run under Wine, in a prefix of the build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
