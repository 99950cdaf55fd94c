# The sources of the effect library's suite (fx_tests), relative to this folder: the host's build
# (CMakeLists.txt here) and the Cortex-M55 image of the suite (embedded/cortex-m/) compile the same
# list.
set(LUMORA_FX_TEST_SOURCES
  test_state.cpp
  test_memory_surface.cpp
  test_blt_frame.cpp
  test_copy_modes.cpp
  test_blend_masks.cpp
  test_blend_mul.cpp
  test_darken.cpp
  test_shadow.cpp
  test_replace.cpp
  test_rotate.cpp
  test_paths.cpp
  test_reference.cpp
  test_mode_table.cpp
  test_contexts.cpp
  test_tables.cpp
  test_views.cpp
  test_overlap.cpp
  test_batch.cpp
  test_alpha.cpp
  fx_alpha_reference.cpp
  test_transform.cpp
  transform_reference.cpp
  test_transform_alpha.cpp
  transform_alpha_reference.cpp
  fx_reference.cpp
  fx_test_main.cpp
)
