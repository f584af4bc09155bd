# 64-bit ARM (Raspberry Pi OS 64-bit, ARM servers): see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(EVOFIELD_CROSS_TRIPLE aarch64-linux-gnu)
set(EVOFIELD_CROSS_MULTIARCH aarch64-linux-gnu)
set(EVOFIELD_DEBIAN_ARCH arm64)
set(EVOFIELD_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
