# Bare-metal cross build for Cortex-M55 (ARMv8.1-M with the FPU and the vector extension MVE,
# hard-float calls), for QEMU's mps3-an547 board (embedded/cortex-m/mps3-an547.ld).
set(LUMORA_CORTEX_M_FLAGS "-mcpu=cortex-m55 -mthumb -mfloat-abi=hard")
set(LUMORA_CORTEX_M_BOARD mps3-an547)
include(${CMAKE_CURRENT_LIST_DIR}/LumoraCortexM.cmake)
