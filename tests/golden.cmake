if(NOT TARGET render_frames)
  message(FATAL_ERROR "The golden-frame tests need libpng (Debian: libpng-dev)")
endif()
# Whole frames of the real program compared with the committed pictures in
# tests/golden. Each test starts its own Xvfb, like the end-to-end tests, so
# they need no DISPLAY and may run in parallel with everything else.
add_executable(golden_test ${CMAKE_CURRENT_LIST_DIR}/golden/golden_test.cpp)
target_link_libraries(golden_test PRIVATE e2e_harness png_image GTest::gtest_main)
target_compile_definitions(golden_test PRIVATE
  RENDER_FRAMES_PATH="$<TARGET_FILE:render_frames>"
  GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
add_dependencies(golden_test render_frames)
# A failing scene leaves expected.png, actual.png and difference.png in
# golden-artifacts/<test> of the build's tests folder.
gtest_discover_tests(golden_test TEST_PREFIX "golden." DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS golden TIMEOUT 300
  ENVIRONMENT "GRAVIMORPH_E2E_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/golden-artifacts")
