# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain (package
# g++-aarch64-linux-gnu); the test programs run under qemu-user (package qemu-user). Configure with
# -DLUMORA_FX_ONLY=ON: only fx/ and its suite build for the target (preset aarch64,
# scripts/test-arm.sh).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LUMORA_TARGET_TRIPLE aarch64-linux-gnu)
set(LUMORA_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/LumoraLinuxCross.cmake)
