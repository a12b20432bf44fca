# 64-bit big-endian IBM Z Linux programs (s390x), cross-compiled with clang
# against Debian's cross libraries (libstdc++-12-dev-s390x-cross,
# libc6-dev-s390x-cross, binutils-s390x-linux-gnu), which unlike
# g++-s390x-linux-gnu leave g++-multilib installable, and run under qemu-user.
# clang finds the libraries from the target alone; they are no sysroot, since
# their linker scripts name /usr/s390x-linux-gnu/lib in full. The code keeps
# to clang's default processor, z196, without the vector facility (z13 on).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET s390x-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET s390x-linux-gnu)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu CACHE STRING
    "Runs the built s390x programs")
