# The commands the README and docs/packaging.md give, run as they are written
# in a copy of the source: build and run, install, package, a staged install.
add_test(NAME readme_commands
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme/readme_commands_test.sh
          ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(readme_commands PROPERTIES LABELS package TIMEOUT 3000)
