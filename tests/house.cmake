# The rooms of the house (docs/hacking.md): every include of the program points
# down, no shell includes another, and only the shells reach a window system.
# The second test plants one fault of each kind in a copy of the rooms and
# expects the checker to name them.
add_test(NAME house.includes
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/house/check_includes.py ${PROJECT_SOURCE_DIR})
add_test(NAME house.planted_faults
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/house/planted_faults_test.py ${PROJECT_SOURCE_DIR})
set_tests_properties(house.includes house.planted_faults PROPERTIES LABELS unit TIMEOUT 120)
