# Cross-building for another processor's Linux with Debian's cross compiler, the
# libraries Debian installs for that architecture beside the machine's own (multiarch:
# /usr/lib/TRIPLE) and qemu-user to run the programs; scripts/cross.sh installs them.
# Included by the toolchain file of each processor, which names:
#   EVOFIELD_CROSS_TRIPLE      the compiler's prefix (aarch64-linux-gnu)
#   EVOFIELD_CROSS_MULTIARCH   Debian's folder of that architecture's libraries
#   EVOFIELD_DEBIAN_ARCH       Debian's name of the architecture, for the package
#   EVOFIELD_QEMU              the qemu-user program for that processor
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${EVOFIELD_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${EVOFIELD_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${EVOFIELD_CROSS_MULTIARCH})

# Libraries, headers and packages only from the target's folders (and the shared ones:
# /usr/include, /usr/share), never the machine's own; programs from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${EVOFIELD_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${EVOFIELD_CROSS_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Tests and test discovery run the programs under qemu-user, which finds the target's
# C library and dynamic loader under /usr/TRIPLE (the rest in the multiarch folders).
set(CMAKE_CROSSCOMPILING_EMULATOR ${EVOFIELD_QEMU} -L /usr/${EVOFIELD_CROSS_TRIPLE})
