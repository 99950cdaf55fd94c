# Bare-metal cross build for RV32IMC (the ESP32-C3 class: no atomics, no floating point) with
# Debian's riscv64-unknown-elf-gcc and picolibc (packages gcc-riscv64-unknown-elf
# picolibc-riscv64-unknown-elf). Used by embedded/riscv32/ (scripts/test-riscv.sh).
#
# Debian ships no C++ library for this target, so the C++ headers are LLVM's libc++ headers
# (package libc++-14-dev), used as headers only and configured for a target without threads,
# locales, files, clocks or wide characters; they come before picolibc's C headers, which libc++
# wraps. Nothing of the C++ library is linked (the library calls none of its compiled parts), so
# programs link with gcc: g++ would add -lstdc++, which does not exist for this target. The
# library builds its scalar pixel-loop path only.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR riscv32)

set(CMAKE_C_COMPILER riscv64-unknown-elf-gcc)
set(CMAKE_CXX_COMPILER riscv64-unknown-elf-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(LUMORA_RISCV32_FLAGS "-march=rv32imc -mabi=ilp32")
set(LUMORA_PICOLIBC /usr/lib/picolibc/riscv64-unknown-elf)
set(LUMORA_LIBCXX_HEADERS /usr/lib/llvm-14/include/c++/v1)
set(LUMORA_LIBCXX_CONFIG
    "-D_LIBCPP_HAS_NO_THREADS -D_LIBCPP_HAS_NO_MONOTONIC_CLOCK -D_LIBCPP_HAS_NO_LOCALIZATION \
-D_LIBCPP_HAS_NO_FILESYSTEM_LIBRARY -D_LIBCPP_HAS_NO_RANDOM_DEVICE -D_LIBCPP_HAS_NO_WIDE_CHARACTERS")

set(CMAKE_C_FLAGS_INIT "${LUMORA_RISCV32_FLAGS} -Os -ffunction-sections -fdata-sections -isystem ${LUMORA_PICOLIBC}/include")
# libc++'s <new> declares its aligned allocation through posix_memalign, which picolibc's
# <stdlib.h> declares for POSIX programs only.
set(CMAKE_CXX_FLAGS_INIT
    "${LUMORA_RISCV32_FLAGS} -Os -ffunction-sections -fdata-sections -fno-exceptions -fno-rtti \
-fno-threadsafe-statics -fno-use-cxa-atexit -nostdinc++ -isystem ${LUMORA_LIBCXX_HEADERS} \
-isystem ${LUMORA_PICOLIBC}/include -D_POSIX_C_SOURCE=200809L ${LUMORA_LIBCXX_CONFIG}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "--specs=picolibc.specs -Wl,--gc-sections")
set(CMAKE_CXX_LINK_EXECUTABLE
    "${CMAKE_C_COMPILER} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

set(CMAKE_FIND_ROOT_PATH ${LUMORA_PICOLIBC})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
