# The configure on a system that lacks a package it needs, or one the
# Wayland shell needs: it names the Debian package to install. The second
# test builds the program without the Wayland shell and runs it in a Wayland
# session, where it says how to have the shell.
set(missing_packages_test ${CMAKE_CURRENT_LIST_DIR}/configure/missing_packages_test.py)
add_test(NAME configure.missing_packages
  COMMAND python3 ${missing_packages_test} ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/missing-packages)
set_tests_properties(configure.missing_packages PROPERTIES LABELS unit TIMEOUT 300)
add_test(NAME configure.no_wayland_program
  COMMAND python3 ${missing_packages_test} ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/no-wayland-program
    no_wayland_program wayland_off_program)
set_tests_properties(configure.no_wayland_program PROPERTIES LABELS package TIMEOUT 900)
