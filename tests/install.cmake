# The installed tree end to end: cmake --install of this build into a fresh
# prefix, which is then moved and started from / on a private Xvfb.
add_test(NAME install_e2e
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install/install_test.sh
          ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(install_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# What the screen savers and man read: the man page and the settings file.
add_test(NAME man_page
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install/man_page_test.sh
          ${PROJECT_SOURCE_DIR}/install/gravimorph.6 $<TARGET_FILE:gravimorph>)
add_test(NAME screensaver_settings_file
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/screensaver/settings_file_test.py
          ${PROJECT_SOURCE_DIR}/install/gravimorph.xml $<TARGET_FILE:gravimorph>)
set_tests_properties(man_page screensaver_settings_file PROPERTIES LABELS unit TIMEOUT 120)
