# What the screen savers read: the settings file for xscreensaver's dialog,
# against the program's own options.
add_test(NAME screensaver_settings_file
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/screensaver/settings_file_test.py
          ${PROJECT_SOURCE_DIR}/install/gravimorph.xml $<TARGET_FILE:gravimorph>)
set_tests_properties(screensaver_settings_file PROPERTIES LABELS unit TIMEOUT 120)

# The real mate-screensaver runs the installed tree through the entry the
# package ships, so the test installs this build into a folder of its own.
add_test(NAME screensaver_mate
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/screensaver/mate_screensaver_test.sh
          ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(screensaver_mate PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77)
