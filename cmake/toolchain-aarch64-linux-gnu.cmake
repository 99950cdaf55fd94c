# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain (package
# g++-aarch64-linux-gnu). The test programs run under qemu-user (package qemu-user), which loads the
# target's C and C++ libraries from /usr/aarch64-linux-gnu. Configure with -DLUMORA_FX_ONLY=ON:
# only fx/ and its suite build for the target (scripts/test-arm.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(LUMORA_TARGET_TRIPLE aarch64-linux-gnu)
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
find_program(LUMORA_QEMU qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(NOT LUMORA_QEMU)
  set(LUMORA_QEMU qemu-aarch64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMORA_QEMU} -L /usr/${LUMORA_TARGET_TRIPLE})
