# The Debian package end to end: built by CPack from a Release tree of its
# own in the build tree, checked by Debian's tools, unpacked and started.
add_test(NAME package_deb
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/package/package_test.sh
          ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_SOURCE_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/package ${PROJECT_VERSION})
set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 900)
# Two packages from two copies of the source, built at once in different
# folders, times, umasks, time zones and locales, must be the same bytes.
add_test(NAME package_reproducible
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package/reproducible_test.sh
          ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(package_reproducible PROPERTIES LABELS package TIMEOUT 1800)
