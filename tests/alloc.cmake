# Heap allocations made by our own code in steady frames: the test replaces
# the process's allocator, so it has an executable to itself.
gravimorph_gl_test(alloc_gl_test ${CMAKE_CURRENT_LIST_DIR}/alloc/alloc_gl_test.cpp)
target_compile_definitions(alloc_gl_test PRIVATE GRAVIMORPH_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
# dladdr names the functions of the executable only if it exports them.
set_target_properties(alloc_gl_test PROPERTIES ENABLE_EXPORTS ON)
