# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (GCC, POSIX threads, SEH).
# scripts/windows/toolchain copies this file into the toolchain folder and builds Qt and the libraries with it;
# Qt's own qt.toolchain.cmake then loads that copy for everything built against that Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries come from the MinGW sysroot and the toolchain folder (the folder above this file's
# copy); programs (moc, rcc, qmlcachegen, ...) from the host.
get_filename_component(_lumarquill_toolchain "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${_lumarquill_toolchain}/qt ${_lumarquill_toolchain}/deps)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads only the Windows libraries' .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${_lumarquill_toolchain}/deps/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Wine runs the test programs that CMake and CTest start.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(_lumarquill_wine NAMES wine)
    if(_lumarquill_wine)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${_lumarquill_wine})
    endif()
endif()
