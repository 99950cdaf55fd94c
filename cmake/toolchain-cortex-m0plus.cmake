# Bare-metal cross build for Cortex-M0+ (ARMv6-M, no FPU: floating point in software).
set(LUMORA_CORTEX_M_FLAGS "-mcpu=cortex-m0plus -mthumb -mfloat-abi=soft")
include(${CMAKE_CURRENT_LIST_DIR}/LumoraCortexM.cmake)
