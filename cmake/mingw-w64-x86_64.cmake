# Cross-builds for 64-bit Windows with Debian's mingw-w64 and runs what it builds under wine:
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The compilers are the posix thread model's (std::thread, std::mutex and std::jthread need
# it; the win32 model has none of them in GCC 12). The libraries that Debian does not package
# for mingw (expat, GoogleTest) come from tools/windows-third-party, which installs them into
# the build's own third-party/ folder, where this file points the searches.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(netlisters_mingw_triple x86_64-w64-mingw32)
find_program(netlisters_mingw_cxx ${netlisters_mingw_triple}-g++-posix)
find_program(netlisters_mingw_cc ${netlisters_mingw_triple}-gcc-posix)
if(NOT netlisters_mingw_cxx OR NOT netlisters_mingw_cc)
  message(FATAL_ERROR "The Windows build needs ${netlisters_mingw_triple}-g++-posix: "
    "run tools/install-deps g++-mingw-w64-x86-64-posix")
endif()
set(CMAKE_C_COMPILER ${netlisters_mingw_cc})
set(CMAKE_CXX_COMPILER ${netlisters_mingw_cxx})
set(CMAKE_RC_COMPILER ${netlisters_mingw_triple}-windres)

# The folder that tools/windows-third-party fills; by default the build's own.
set(NETLISTERS_WINDOWS_THIRD_PARTY "${CMAKE_BINARY_DIR}/third-party" CACHE PATH
    "Prefix of the third-party libraries built for Windows (tools/windows-third-party)")

# Headers and libraries come from the mingw-w64 tree and the third-party folder only, never
# from the host's /usr, whose expat and GoogleTest are Linux's; programs (the code generators,
# wine) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${netlisters_mingw_triple} ${NETLISTERS_WINDOWS_THIRD_PARTY})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# expat's positions (XML_Index, XML_Size) are longs unless XML_LARGE_SIZE is defined, and a long
# has 32 bits on Windows: past 2 GiB of a netlist the reader's byte offsets would wrap. The expat
# of tools/windows-third-party is built with large sizes, and every file that includes expat.h
# must see the same define, or it takes the library's 64-bit results for 32-bit ones.
set(CMAKE_C_FLAGS_INIT -DXML_LARGE_SIZE)
set(CMAKE_CXX_FLAGS_INIT -DXML_LARGE_SIZE)

# The C, C++ and thread runtimes are linked into each program and DLL, so that nothing needs
# the compiler's DLLs beside it: without them on its path a program that needs them exits under
# wine with status 53 and no message, and on a user's machine with a dialog about a missing
# DLL. Each module then has a runtime of its own, which is sound as long as no C++ exception
# and no allocation crosses a module's boundary (the library's C operations let neither out).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Tests, test discovery and try_run start the .exe files through wine, with a wine prefix of
# the build's own, so that a run never touches the user's ~/.wine.
set(NETLISTERS_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH
    "Wine prefix in which the build's programs run")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${NETLISTERS_WINE_PREFIX})
