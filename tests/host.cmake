# Host mode end to end: the test plays the screen saver, making the window
# the program draws into, and the real xscreensaver daemon runs the
# installed program. Every case has an X server of its own.
find_package(X11 REQUIRED COMPONENTS Xdamage)
add_library(e2e_host_window STATIC ${CMAKE_CURRENT_LIST_DIR}/e2e/host_window.cpp)
target_link_libraries(e2e_host_window PUBLIC e2e_harness X11::X11 X11::Xdamage OpenGL::GLX)

gravimorph_e2e_test(e2e_host_test ${CMAKE_CURRENT_LIST_DIR}/e2e/host_test.cpp)
target_link_libraries(e2e_host_test PRIVATE e2e_host_window)

gravimorph_e2e_test(e2e_look_test ${CMAKE_CURRENT_LIST_DIR}/e2e/look_test.cpp)
target_link_libraries(e2e_look_test PRIVATE e2e_host_window)

# The real xscreensaver daemon runs the installed tree, so the test installs
# this build into a folder of its own. It reports itself skipped where
# xscreensaver is missing or cannot be run as an unprivileged user.
add_executable(e2e_xscreensaver_test ${CMAKE_CURRENT_LIST_DIR}/e2e/xscreensaver_test.cpp)
target_link_libraries(e2e_xscreensaver_test PRIVATE e2e_harness GTest::gtest_main)
target_compile_definitions(e2e_xscreensaver_test PRIVATE
  GRAVIMORPH_CMAKE="${CMAKE_COMMAND}"
  GRAVIMORPH_BUILD_DIR="${PROJECT_BINARY_DIR}")
# It bounds how long the daemon takes to end the program, which measures the
# daemon and the program, not the other tests' load: it runs alone.
gtest_discover_tests(e2e_xscreensaver_test TEST_PREFIX "e2e." DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS e2e TIMEOUT 600 RUN_SERIAL TRUE
             SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
