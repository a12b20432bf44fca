# 64-bit big-endian IBM Z Linux programs (s390x), cross-compiled with clang
# and run under qemu-user. The code keeps to clang's default processor, z196,
# without the vector facility (z13 on).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triple s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
