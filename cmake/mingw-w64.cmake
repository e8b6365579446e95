# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian package mingw-w64).
# The test programs run under Wine (wine64 or wine), which needs a writable WINEPREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
# The POSIX thread model: GoogleTest needs std::mutex, which GCC 12's win32 model lacks.
find_program(CMAKE_C_COMPILER NAMES ${triplet}-gcc-posix ${triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${triplet}-g++-posix ${triplet}-g++ REQUIRED)
set(CMAKE_RC_COMPILER ${triplet}-windres)

# Headers and libraries come from the MinGW-w64 tree only, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KESTROW_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(KESTROW_SETARCH setarch)
if(KESTROW_WINE AND KESTROW_SETARCH)
  # Wine without its preloader now and then fails to start a process (ERROR_INTERNAL_ERROR)
  # when the address space is laid out at random; setarch -R turns that off for Wine and
  # the programs it starts.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTROW_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R ${KESTROW_WINE})
elseif(KESTROW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTROW_WINE})
endif()
