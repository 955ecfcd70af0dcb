# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, its -posix
# compilers (std::thread needs them). The programs link the C and C++
# runtimes statically, so each .exe stands alone; Wine runs the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KVADRIX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KVADRIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVADRIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KVADRIX_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KVADRIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Windows 7 and later.
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -DUNICODE -D_UNICODE")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
find_program(KVADRIX_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/bin)
if(KVADRIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KVADRIX_WINE})
endif()
