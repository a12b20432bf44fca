# The common part of the Linux cross toolchains, included by each with
# CMAKE_SYSTEM_PROCESSOR and cross_triple set: clang for that target against
# Debian's cross libraries (libstdc++-12-dev-<arch>-cross, libc6-dev-<arch>-cross,
# binutils-<triple>), which unlike g++-<triple> leave g++-multilib
# installable, and the programs run under qemu-<processor>. clang finds the
# libraries from the target alone; they are no sysroot, since their linker
# scripts name /usr/<triple>/lib in full.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${cross_triple})
set(CMAKE_CXX_COMPILER_TARGET ${cross_triple})

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${cross_triple}
    CACHE STRING "Runs the built ${CMAKE_SYSTEM_PROCESSOR} programs")
