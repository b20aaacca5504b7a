# Unit tests of the program's logic that needs no GL context: the random
# generator, the oscillators, the clock and frame steps, the settings reset,
# the particle pool, BMP decoding, the letterbox and glyph layout rules, and
# putting the run's state back between tests.
gravimorph_unit_test(unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/unit/random_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/oscillators_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/particles_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/bmp_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/saver_arguments_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/run_end_check_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/program_state_test.cpp)
target_compile_definitions(unit_tests PRIVATE
  GRAVIMORPH_DATA_DIR="${PROJECT_SOURCE_DIR}/data" GRAVIMORPH_VERSION="${PROJECT_VERSION}"
  EARLY_END_PROBE="$<TARGET_FILE:early_end_probe>")

# The program whose cases end early, for the test of the check that every
# test program carries; built like one, but not run as one.
add_executable(early_end_probe ${CMAKE_CURRENT_LIST_DIR}/unit/early_end_probe.cpp)
target_link_libraries(early_end_probe PRIVATE GTest::gtest_main)
add_dependencies(unit_tests early_end_probe)
