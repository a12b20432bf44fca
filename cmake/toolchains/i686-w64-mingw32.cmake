# 32-bit Windows console programs (MinGW-w64, run under wine).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(mingw_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# An SSE2 baseline, which every x86 processor since 2001 has and Windows 8 and
# later require: the sums' blocks vectorise, and double arithmetic rounds once,
# straight to double, instead of twice through x87 registers.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
