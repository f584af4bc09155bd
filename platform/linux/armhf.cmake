# 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit): see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(EVOFIELD_CROSS_TRIPLE arm-linux-gnueabihf)
set(EVOFIELD_CROSS_MULTIARCH arm-linux-gnueabihf)
set(EVOFIELD_DEBIAN_ARCH armhf)
set(EVOFIELD_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
