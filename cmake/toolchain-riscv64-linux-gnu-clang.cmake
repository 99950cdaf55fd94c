# Cross build for 64-bit RISC-V Linux with clang 14 (package clang) instead of gcc: gcc 12 has no
# code generation for the vector extension (RVV 1.0), clang 14 has, and it turns the GCC-style
# vector types of the pixel loops into RVV instructions when told the least vector length: the
# library's rvv path (its row in fx/include/fx/fx_paths.h carries -march=rv64gcv -mllvm
# -riscv-v-vector-bits-min=128, for that path's objects only; everything else is RV64GC).
# The C and C++ libraries are those of Debian's riscv64-linux-gnu cross toolchain (package
# g++-riscv64-linux-gnu), which also links: clang 14's own link does not find that toolchain's
# start files. The test programs run under qemu-user (package qemu-user); QEMU_CPU picks the
# processor (e.g. rv64,v=true,vlen=128,vext_spec=v1.0). Preset riscv64-clang, scripts/test-riscv.sh.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(LUMORA_TARGET_TRIPLE riscv64-linux-gnu)
set(LUMORA_QEMU_NAME qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/LumoraLinuxCross.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${LUMORA_TARGET_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${LUMORA_TARGET_TRIPLE})
set(CMAKE_SYSROOT /usr/${LUMORA_TARGET_TRIPLE})

# clang picks the newest GCC it finds for a RISC-V triple, and riscv64-unknown-elf-gcc (12.2.0,
# no C++ library) counts as newer than riscv64-linux-gnu's (12): the C++ headers are named here.
execute_process(COMMAND ${LUMORA_TARGET_TRIPLE}-g++ -dumpversion OUTPUT_VARIABLE gcc_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(libstdcxx /usr/${LUMORA_TARGET_TRIPLE}/include/c++/${gcc_version})
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${libstdcxx} -isystem ${libstdcxx}/${LUMORA_TARGET_TRIPLE}")

set(CMAKE_C_LINK_EXECUTABLE
    "${LUMORA_TARGET_TRIPLE}-gcc <CMAKE_C_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_LINK_EXECUTABLE
    "${LUMORA_TARGET_TRIPLE}-g++ <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
