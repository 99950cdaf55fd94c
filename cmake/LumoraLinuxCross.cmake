# The body of the ARM Linux toolchain files: Debian's ${LUMORA_TARGET_TRIPLE} cross compilers, the
# target's tree for libraries, headers and packages, and qemu-user (${LUMORA_QEMU_NAME}) to run the
# test programs, loading the target's C and C++ libraries from /usr/${LUMORA_TARGET_TRIPLE}.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LUMORA_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LUMORA_TARGET_TRIPLE}-g++)

# Libraries, headers and CMake packages come from the target's tree only; programs run on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMORA_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise hand the host's x86 .pc files (sdl2.pc, ...) to the target build: it
# looks only where the target's packages put theirs.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${LUMORA_TARGET_TRIPLE}/pkgconfig:/usr/${LUMORA_TARGET_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# binfmt_misc may not be mounted, so a target program cannot be started directly: CTest and
# gtest_discover_tests run each one through qemu.
find_program(LUMORA_QEMU ${LUMORA_QEMU_NAME} NO_CMAKE_FIND_ROOT_PATH)
if(NOT LUMORA_QEMU)
  set(LUMORA_QEMU ${LUMORA_QEMU_NAME})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMORA_QEMU} -L /usr/${LUMORA_TARGET_TRIPLE})
