# Host mode end to end: the test plays the screen saver, making the window
# the program draws into. Every case has an X server of its own.
find_package(X11 COMPONENTS Xdamage)
gravimorph_need(build X11_Xdamage_FOUND libxdamage-dev XDamage)
add_library(e2e_host_window STATIC ${CMAKE_CURRENT_LIST_DIR}/host/host_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/x_tools.cpp)
target_link_libraries(e2e_host_window PUBLIC e2e_x_record X11::X11 X11::Xdamage OpenGL::GLX)

gravimorph_e2e_test(e2e_host_test ${CMAKE_CURRENT_LIST_DIR}/host/host_test.cpp)
target_link_libraries(e2e_host_test PRIVATE e2e_host_window e2e_openbox)

gravimorph_e2e_test(e2e_look_test ${CMAKE_CURRENT_LIST_DIR}/host/look_test.cpp)
target_link_libraries(e2e_look_test PRIVATE e2e_host_window)
