# The body of the Cortex-M toolchain files: Debian's arm-none-eabi toolchain (packages
# gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib), newlib-nano, no
# exceptions, no RTTI, every function and object in a section of its own so that the link keeps only
# what a program uses, with the processor's ${LUMORA_CORTEX_M_FLAGS}. The library builds its scalar
# pixel-loop path only (fx/CMakeLists.txt: a processor without a vector path). Used by
# embedded/cortex-m/ (scripts/test-cortexm.sh), which adds its start-up code and linker script.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
# A test program of the compiler checks cannot link without start-up code: they build a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_C_FLAGS_INIT "${LUMORA_CORTEX_M_FLAGS} -Os -ffunction-sections -fdata-sections")
# No guard calls around function-local statics: one thread of execution.
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT "--specs=nano.specs -Wl,--gc-sections")

# Headers and libraries come from the toolchain only; programs run on the host.
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
