if(NOT TARGET make_images)
  message(FATAL_ERROR "The picture tests need FreeType (Debian: libfreetype-dev)")
endif()
# The five committed pictures and their generator. This test needs neither GL
# nor the program's code, only the generator and the files in data/.
add_executable(images_test ${CMAKE_CURRENT_LIST_DIR}/images/images_test.cpp)
target_link_libraries(images_test PRIVATE GTest::gtest GTest::gtest_main)
target_compile_definitions(images_test PRIVATE
  MAKE_IMAGES_PATH="$<TARGET_FILE:make_images>"
  IMAGES_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(images_test make_images)
gtest_discover_tests(images_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
