# MemorySanitizer build (option LUMORA_MSAN, preset "msan", scripts/msan.sh).
#
# MemorySanitizer reports a read of memory that no instrumented code has written, so every C++
# function a test runs must be instrumented, the C++ library included: with Debian's libstdc++ or
# libc++ it reports false positives inside GoogleTest at start-up. This file compiles and links the
# whole tree with clang against a libc++ / libc++abi built with -DLLVM_USE_SANITIZER=MemoryWithOrigins
# (scripts/msan.sh builds it from Debian's LLVM source into LUMORA_MSAN_LIBCXX), and
# lumora_msan_googletest() builds GoogleTest from /usr/src/googletest with the same flags (Debian's
# libgtest is built against libstdc++).

set(LUMORA_MSAN_LIBCXX "" CACHE PATH
  "Install prefix of the libc++ / libc++abi instrumented for MemorySanitizer (built by scripts/msan.sh)")
set(LUMORA_MSAN_GOOGLETEST "/usr/src/googletest/googletest" CACHE PATH
  "GoogleTest sources built with the MemorySanitizer flags (Debian package googletest)")

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "LUMORA_MSAN needs clang (CMAKE_CXX_COMPILER=clang++), not ${CMAKE_CXX_COMPILER_ID}")
endif()
if(LUMORA_SANITIZE OR LUMORA_TSAN OR LUMORA_FUZZ)
  message(FATAL_ERROR "LUMORA_MSAN cannot be combined with LUMORA_SANITIZE, LUMORA_TSAN or LUMORA_FUZZ")
endif()
set(_lumora_msan_cxx_include "${LUMORA_MSAN_LIBCXX}/include/c++/v1")
set(_lumora_msan_cxx_lib "${LUMORA_MSAN_LIBCXX}/lib")
if(NOT EXISTS "${_lumora_msan_cxx_include}/__config_site" OR NOT EXISTS "${_lumora_msan_cxx_lib}/libc++.so"
   OR NOT EXISTS "${_lumora_msan_cxx_lib}/libc++abi.so")
  message(FATAL_ERROR "LUMORA_MSAN_LIBCXX='${LUMORA_MSAN_LIBCXX}' holds no instrumented libc++ / libc++abi "
                      "(include/c++/v1, lib/libc++.so, lib/libc++abi.so); scripts/msan.sh builds one")
endif()
message(STATUS "MemorySanitizer with origins, libc++ from ${LUMORA_MSAN_LIBCXX}")

# Origins name the allocation or stack variable an uninitialised value came from; frame pointers
# keep the stacks of the report and of the origin complete.
add_compile_options(-fsanitize=memory -fsanitize-memory-track-origins -fno-omit-frame-pointer)
# The C++ headers come only from the instrumented library: -nostdinc++ drops libstdc++'s (and any
# installed libc++'s) include directories.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-nostdinc++;-isystem${_lumora_msan_cxx_include}>")
# Its libc++.so is a linker script naming libc++.so.1 and -lc++abi, both found through -L; the run
# path makes the programs load the instrumented copies instead of any libc++ in /usr/lib.
add_link_options(-fsanitize=memory "$<$<LINK_LANGUAGE:CXX>:-stdlib=libc++>"
                 "-L${_lumora_msan_cxx_lib}" "-Wl,-rpath,${_lumora_msan_cxx_lib}")

# GoogleTest from source, compiled with the flags above; defines GTest::gtest and GTest::gtest_main
# (the names find_package(GTest) gives otherwise). Its headers come in as SYSTEM, as the
# installed ones do, so the tree's warnings do not apply to them.
macro(lumora_msan_googletest)
  if(NOT EXISTS "${LUMORA_MSAN_GOOGLETEST}/CMakeLists.txt")
    message(FATAL_ERROR "no GoogleTest sources in LUMORA_MSAN_GOOGLETEST='${LUMORA_MSAN_GOOGLETEST}' "
                        "(Debian package googletest)")
  endif()
  add_subdirectory("${LUMORA_MSAN_GOOGLETEST}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endmacro()
