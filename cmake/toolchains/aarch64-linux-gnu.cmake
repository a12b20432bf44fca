# 64-bit ARM Linux programs (aarch64), cross-compiled with clang against
# Debian's cross libraries (libstdc++-12-dev-arm64-cross, libc6-dev-arm64-cross,
# binutils-aarch64-linux-gnu), which unlike g++-aarch64-linux-gnu leave
# g++-multilib installable, and run under qemu-user. clang finds the libraries
# from the target alone; they are no sysroot, since their linker scripts name
# /usr/aarch64-linux-gnu/lib in full.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu CACHE STRING
    "Runs the built aarch64 programs")
