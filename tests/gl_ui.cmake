# GL tests of the view, the frame driver, the controls, the text overlay with
# title and help screen, and texture loading: one real window per executable.
add_library(gl_ui_support STATIC ${CMAKE_CURRENT_LIST_DIR}/gl_ui/ui_support.cpp)
target_link_libraries(gl_ui_support PUBLIC gl_test_main)

foreach(area view frame frame_loop controls text textures start_options)
  gravimorph_gl_test(${area}_gl_test ${CMAKE_CURRENT_LIST_DIR}/gl_ui/${area}_test.cpp)
  target_link_libraries(${area}_gl_test PRIVATE gl_ui_support)
  target_compile_definitions(${area}_gl_test PRIVATE
    GRAVIMORPH_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
endforeach()
