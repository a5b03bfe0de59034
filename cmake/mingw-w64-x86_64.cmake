# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads
# flavour: std::thread and wxWidgets' threads need it). The compilers are
# named with their flavour, so the build does not depend on which one the
# system's alternatives make x86_64-w64-mingw32-g++.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DWXMSW_PREFIX=/var/cache/varimesh-wxmsw/<version>-<hash>
#
# WXMSW_PREFIX is the static wxMSW that scripts/build-wxmsw.sh builds and prints.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(WXMSW_PREFIX "" CACHE PATH "Install prefix of the static wxMSW build")
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${WXMSW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
# FindwxWidgets checks wx/version.h in the directories wx-config names, which
# are absolute paths already; BOTH lets it look there as they are.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# FindwxWidgets asks wx-config when cross compiling; this one describes the
# static MSW libraries (and their system libraries) of that prefix.
if(WXMSW_PREFIX)
  set(wxWidgets_CONFIG_EXECUTABLE ${WXMSW_PREFIX}/bin/wx-config CACHE FILEPATH "" FORCE)
  set(wxWidgets_CONFIG_OPTIONS --static=yes CACHE STRING "" FORCE)
endif()
