# Cross build for 64-bit RISC-V Linux (RV64GC) with Debian's riscv64-linux-gnu toolchain (package
# g++-riscv64-linux-gnu); the test programs run under qemu-user (package qemu-user), where QEMU_CPU
# picks the emulated processor (e.g. rv64,v=true,vlen=128,vext_spec=v1.0: one with the vector
# extension). Configure with -DLUMORA_FX_ONLY=ON: only fx/ and its suite build for the target
# (preset riscv64, scripts/test-riscv.sh).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(LUMORA_TARGET_TRIPLE riscv64-linux-gnu)
set(LUMORA_QEMU_NAME qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/LumoraLinuxCross.cmake)
