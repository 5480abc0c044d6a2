# Shared part of the mingw-w64 cross builds: the including file sets
# MINGW_ARCH (x86_64 or i686). Tests run under Wine.
#
# DADOZ_MINGW_THREADS picks the compilers' thread model. The test build uses
# "posix", since GoogleTest needs std::mutex; its runtime imports calls that
# only newer Windows versions have (GetTickCount64 and others). The DLL that
# ships is built a second time with "win32" (see the top-level
# CMakeLists.txt): the library has no threads, and that runtime imports only
# long-standing calls.
if(NOT DADOZ_MINGW_THREADS)
  set(DADOZ_MINGW_THREADS posix)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DADOZ_MINGW_THREADS)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MINGW_ARCH})
set(CMAKE_C_COMPILER ${MINGW_ARCH}-w64-mingw32-gcc-${DADOZ_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${MINGW_ARCH}-w64-mingw32-g++-${DADOZ_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${MINGW_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs run at build time (the message compiler) and by CTest share the
# build's own Wine prefix; a 32-bit build gets a 32-bit prefix.
if(MINGW_ARCH STREQUAL "i686")
  set(DADOZ_WINE_ARCH win32)
else()
  set(DADOZ_WINE_ARCH win64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh --prefix
                                  ${CMAKE_BINARY_DIR}/wine-prefix --arch ${DADOZ_WINE_ARCH})
