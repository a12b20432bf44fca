# 64-bit ARM Linux programs (aarch64), cross-compiled with clang and run under
# qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
