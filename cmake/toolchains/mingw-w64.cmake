# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the
# posix thread model, which std::thread and std::jthread need). Test
# programs run under Wine. The Windows libraries come from
# scripts/windows-deps.sh: pass its folder as WEXEN_WINDOWS_DEPS (or in the
# environment variable of that name).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WEXEN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WEXEN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WEXEN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${WEXEN_MINGW_HOST}-windres)

if(NOT WEXEN_WINDOWS_DEPS AND DEFINED ENV{WEXEN_WINDOWS_DEPS})
  set(WEXEN_WINDOWS_DEPS "$ENV{WEXEN_WINDOWS_DEPS}")
endif()
set(WEXEN_WINDOWS_DEPS "${WEXEN_WINDOWS_DEPS}" CACHE PATH "Windows libraries built by scripts/windows-deps.sh")
# try_compile projects read this file again and need the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WEXEN_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${WEXEN_MINGW_HOST} ${WEXEN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, the compiler's own runtime too, so that a program runs
# without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(WEXEN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(WEXEN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WEXEN_WINE})
endif()
