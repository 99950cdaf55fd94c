# Bare-metal cross build for Cortex-M4F (ARMv7E-M with the single-precision FPU, hard-float calls).
set(LUMORA_CORTEX_M_FLAGS "-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16")
include(${CMAKE_CURRENT_LIST_DIR}/LumoraCortexM.cmake)
