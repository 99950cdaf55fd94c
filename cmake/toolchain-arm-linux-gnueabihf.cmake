# Cross build for 32-bit ARM Linux (ARMv7, hard-float) with Debian's arm-linux-gnueabihf toolchain
# (package g++-arm-linux-gnueabihf); the test programs run under qemu-user (package qemu-user), where
# QEMU_CPU picks the emulated processor (e.g. cortex-a15,neon=off: one without NEON). Configure with
# -DLUMORA_FX_ONLY=ON: only fx/ and its suite build for the target (preset armhf,
# scripts/test-arm.sh).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(LUMORA_TARGET_TRIPLE arm-linux-gnueabihf)
set(LUMORA_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/LumoraLinuxCross.cmake)
