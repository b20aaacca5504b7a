# The installed tree end to end: cmake --install of this build into a fresh
# prefix, which is then moved and started from / on a private Xvfb.
add_test(NAME install_e2e
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install/install_test.sh
          ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(install_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# What man reads: the man page, against the program's own options.
add_test(NAME man_page
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install/man_page_test.sh
          ${PROJECT_SOURCE_DIR}/install/gravimorph.6 $<TARGET_FILE:gravimorph>)
set_tests_properties(man_page PROPERTIES LABELS unit TIMEOUT 120)
