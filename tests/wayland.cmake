# The Wayland shell end to end, where it is built: the real program on sway's
# headless backend, with weston's headless backend as the compositor that
# lacks the layer shell. Each case starts a compositor of its own; a case
# whose compositor, tools or unprivileged user cannot be had reports itself
# skipped.
if(GRAVIMORPH_WAYLAND)
  # A helper that gives the headless seat a pointer and a keyboard, on the
  # virtual-device protocols described in wayland/protocols.
  set(test_protocol_dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  set(seat_glue)
  foreach(protocol wlr-virtual-pointer-unstable-v1 virtual-keyboard-unstable-v1)
    wayland_client_glue(${CMAKE_CURRENT_LIST_DIR}/wayland/protocols/${protocol}.xml ${test_protocol_dir} seat_glue)
  endforeach()
  add_executable(e2e_wayland_seat ${CMAKE_CURRENT_LIST_DIR}/wayland/wayland_seat.cpp ${seat_glue})
  target_include_directories(e2e_wayland_seat PRIVATE ${test_protocol_dir})
  target_link_libraries(e2e_wayland_seat PRIVATE PkgConfig::WAYLAND)
  # Keys pressed by their places on a keyboard of a given layout.
  add_executable(e2e_wayland_keys ${CMAKE_CURRENT_LIST_DIR}/wayland/wayland_keys.cpp ${seat_glue})
  target_include_directories(e2e_wayland_keys PRIVATE ${test_protocol_dir})
  target_link_libraries(e2e_wayland_keys PRIVATE PkgConfig::WAYLAND)

  # A compositor of the tests' own, on libwayland-server (Debian:
  # libwayland-dev), for the answers to the layer surface that no real
  # compositor gives on demand.
  pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
  set(layer_shell_xml ${PROJECT_SOURCE_DIR}/app/protocols/wlr-layer-shell-unstable-v1.xml)
  set(layer_shell_server_header ${test_protocol_dir}/wlr-layer-shell-unstable-v1-server-protocol.h)
  set(layer_shell_server_code ${test_protocol_dir}/wlr-layer-shell-unstable-v1-protocol.c)
  add_custom_command(OUTPUT ${layer_shell_server_header} ${layer_shell_server_code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${test_protocol_dir}
    COMMAND ${WAYLAND_SCANNER} server-header ${layer_shell_xml} ${layer_shell_server_header}
    COMMAND ${WAYLAND_SCANNER} private-code ${layer_shell_xml} ${layer_shell_server_code}
    DEPENDS ${layer_shell_xml}
    COMMENT "Generating the layer-shell protocol glue for the fake compositor")
  # The layer shell's popup request names xdg-shell's popup, whose interface
  # comes with xdg-shell's glue.
  set(xdg_shell_server_code ${test_protocol_dir}/xdg-shell-protocol.c)
  add_custom_command(OUTPUT ${xdg_shell_server_code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${test_protocol_dir}
    COMMAND ${WAYLAND_SCANNER} private-code ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
      ${xdg_shell_server_code}
    DEPENDS ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
    COMMENT "Generating the xdg-shell protocol glue for the fake compositor")
  add_executable(e2e_fake_compositor ${CMAKE_CURRENT_LIST_DIR}/wayland/fake_compositor.cpp
    ${layer_shell_server_header} ${layer_shell_server_code} ${xdg_shell_server_code})
  target_include_directories(e2e_fake_compositor PRIVATE ${test_protocol_dir})
  target_link_libraries(e2e_fake_compositor PRIVATE PkgConfig::WAYLAND_SERVER)

  # The drawing shell's tests, one file per room of app/wayland_*: the
  # connection, the layer surface, the window, its input and every output.
  set(wayland_tests connection_test layer_surface_test window_test input_test outputs_test)
  list(TRANSFORM wayland_tests PREPEND ${CMAKE_CURRENT_LIST_DIR}/wayland/)
  list(TRANSFORM wayland_tests APPEND .cpp)
  add_executable(e2e_wayland_test ${wayland_tests})
  target_link_libraries(e2e_wayland_test PRIVATE e2e_harness GTest::gtest_main)
  target_compile_definitions(e2e_wayland_test PRIVATE
    WAYLAND_SEAT_BINARY="$<TARGET_FILE:e2e_wayland_seat>"
    WAYLAND_KEYS_BINARY="$<TARGET_FILE:e2e_wayland_keys>"
    FAKE_COMPOSITOR_BINARY="$<TARGET_FILE:e2e_fake_compositor>")
  add_dependencies(e2e_wayland_test e2e_wayland_seat e2e_wayland_keys e2e_fake_compositor)
  gtest_discover_tests(e2e_wayland_test TEST_PREFIX "e2e." DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS e2e TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

  # The supervisor of the drawing processes: stops during the start, outputs
  # named before they come, the drawing processes as the user sees them, and
  # the overlay under the real swayidle.
  add_executable(e2e_every_output_test ${CMAKE_CURRENT_LIST_DIR}/wayland/every_output_test.cpp)
  target_link_libraries(e2e_every_output_test PRIVATE e2e_harness png_image GTest::gtest_main)
  target_compile_definitions(e2e_every_output_test PRIVATE WAYLAND_SEAT_BINARY="$<TARGET_FILE:e2e_wayland_seat>")
  add_dependencies(e2e_every_output_test e2e_wayland_seat)
  gtest_discover_tests(e2e_every_output_test TEST_PREFIX "e2e." DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS e2e TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()
