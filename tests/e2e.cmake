# End-to-end tests: the real gravimorph binary in a private Xvfb per test,
# driven by xdotool and watched through xwd.
gravimorph_e2e_test(e2e_harness_test ${CMAKE_CURRENT_LIST_DIR}/e2e/harness_test.cpp)
# The screenshot test makes windows of its own to come and go.
target_link_libraries(e2e_harness_test PRIVATE X11::X11)
gravimorph_e2e_test(e2e_startup_test ${CMAKE_CURRENT_LIST_DIR}/e2e/startup_test.cpp)
gravimorph_e2e_test(e2e_scene_test ${CMAKE_CURRENT_LIST_DIR}/e2e/scene_test.cpp)
gravimorph_e2e_test(e2e_controls_test ${CMAKE_CURRENT_LIST_DIR}/e2e/controls_test.cpp)
# It counts a fade's frames through the X server's RECORD extension.
target_link_libraries(e2e_controls_test PRIVATE e2e_x_record)
# The real binary with damaged image files and a storm of real key presses.
gravimorph_e2e_test(e2e_bad_files_test ${CMAKE_CURRENT_LIST_DIR}/e2e/bad_files_test.cpp)
# Where the real binary finds its images when started from any folder.
gravimorph_e2e_test(e2e_image_folder_test ${CMAKE_CURRENT_LIST_DIR}/e2e/image_folder_test.cpp)
# Text from outside in the real binary's messages, with control characters.
gravimorph_e2e_test(e2e_escaped_text_test ${CMAKE_CURRENT_LIST_DIR}/e2e/escaped_text_test.cpp)
if(GRAVIMORPH_WAYLAND)
  target_compile_definitions(e2e_escaped_text_test PRIVATE GRAVIMORPH_WAYLAND)
endif()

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

# The stand-alone program among other windows: hidden and shown, its window
# class, -geometry, the single-sampled visual and stop signals during
# start-up; a held button while openbox hides it. It counts frames through
# the X server's RECORD extension.
gravimorph_e2e_test(e2e_desktop_test ${CMAKE_CURRENT_LIST_DIR}/e2e/desktop_test.cpp)
target_link_libraries(e2e_desktop_test PRIVATE e2e_openbox X11::X11 OpenGL::GLX)

# The stand-alone window as window managers see it: its class and gravity at
# its MapRequest, taken by a window manager of the test's own, and its frame's
# place under the real openbox.
gravimorph_e2e_test(e2e_window_manager_test ${CMAKE_CURRENT_LIST_DIR}/e2e/window_manager_test.cpp)
target_link_libraries(e2e_window_manager_test PRIVATE e2e_openbox X11::X11)
