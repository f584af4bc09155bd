# Cross-building for 64-bit Windows with Debian's MinGW-w64, the POSIX-threads variant (it
# has std::thread and std::mutex). Every program is linked static, so an .exe needs no DLL
# beside it. The libraries (SDL2, libpng, zlib, GoogleTest, CLI11) come from a prefix that
# scripts/mingw.sh fills and keeps outside the source tree; programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(EVOFIELD_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${EVOFIELD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EVOFIELD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${EVOFIELD_MINGW_TRIPLE}-windres)

# The library prefix: given on the command line, else from the environment, else the one
# scripts/mingw.sh made last.
if(NOT EVOFIELD_MINGW_PREFIX)
  if(DEFINED ENV{EVOFIELD_MINGW_PREFIX})
    set(EVOFIELD_MINGW_PREFIX $ENV{EVOFIELD_MINGW_PREFIX})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(EVOFIELD_MINGW_PREFIX $ENV{XDG_CACHE_HOME}/evofield-mingw/current)
  else()
    set(EVOFIELD_MINGW_PREFIX $ENV{HOME}/.cache/evofield-mingw/current)
  endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EVOFIELD_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${EVOFIELD_MINGW_PREFIX} /usr/${EVOFIELD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: MinGW's own import libraries would otherwise be found first.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# pkg-config looks only into the prefix and answers with the libraries' static needs.
set(ENV{PKG_CONFIG_LIBDIR} ${EVOFIELD_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Tests and test discovery start the programs through Wine.
find_program(EVOFIELD_WINE wine)
if(EVOFIELD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
