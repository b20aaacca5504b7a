# End-to-end tests: the real gravimorph binary in a private Xvfb per test,
# driven by xdotool and watched through xwd. They need no DISPLAY of their
# own, so they may run in parallel with everything else.
add_library(e2e_harness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/e2e/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e/screen_checks.cpp)
target_include_directories(e2e_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(e2e_harness PUBLIC GTest::gtest)
target_compile_definitions(e2e_harness PRIVATE
  GRAVIMORPH_BINARY="$<TARGET_FILE:gravimorph>"
  GRAVIMORPH_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
  GRAVIMORPH_E2E_ARTIFACTS="${CMAKE_CURRENT_BINARY_DIR}/e2e-artifacts")
# The tests start the program, so building a test must build the program.
add_dependencies(e2e_harness gravimorph)

# One executable per area; every test case becomes its own CTest test, each
# with its own X server.
function(gravimorph_e2e_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE e2e_harness GTest::gtest_main)
  gtest_discover_tests(${name} TEST_PREFIX "e2e." DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS e2e TIMEOUT 300)
endfunction()

gravimorph_e2e_test(e2e_harness_test ${CMAKE_CURRENT_LIST_DIR}/e2e/harness_test.cpp)
gravimorph_e2e_test(e2e_startup_test ${CMAKE_CURRENT_LIST_DIR}/e2e/startup_test.cpp)
gravimorph_e2e_test(e2e_scene_test ${CMAKE_CURRENT_LIST_DIR}/e2e/scene_test.cpp)
gravimorph_e2e_test(e2e_controls_test ${CMAKE_CURRENT_LIST_DIR}/e2e/controls_test.cpp)
