# 32-bit x86: see debian-cross.cmake. The compiler's default arithmetic there is the x87's,
# which keeps intermediate results in 80 bits and so changes every run; SSE2 computes in
# doubles as every other processor does (sim/ refuses to build otherwise).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(EVOFIELD_CROSS_TRIPLE i686-linux-gnu)
set(EVOFIELD_CROSS_MULTIARCH i386-linux-gnu)
set(EVOFIELD_DEBIAN_ARCH i386)
set(EVOFIELD_QEMU qemu-i386)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
