# GL tests of the scene: funnel, core, particle drawing and star field, seen
# through GL feedback, read-back pixels and the state the routines leave.
gravimorph_gl_test(gl_scene_test
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/scene_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/funnel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/core_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/vortex_state_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/particles_draw_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/stars_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_scene/random_order_test.cpp)
