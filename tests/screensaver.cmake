# What the screen savers read: the settings file for xscreensaver's dialog,
# against the program's own options.
add_test(NAME screensaver_settings_file
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/screensaver/settings_file_test.py
          ${PROJECT_SOURCE_DIR}/install/gravimorph.xml $<TARGET_FILE:gravimorph>)
set_tests_properties(screensaver_settings_file PROPERTIES LABELS unit TIMEOUT 120)
