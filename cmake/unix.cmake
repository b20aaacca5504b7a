# The X11 and Wayland desktops' build: the shells that own a window, the
# program, its tools, benchmarks and tests, and its install and package.
# What it cannot go without is noted as it is looked for, and said all at
# once at the end, with the Debian packages that hold it
# (cmake/needed_packages.cmake).

# The shells that own a window: GLUT's, the host shell's Xlib and GLX, and
# (below) the Wayland shell's native window, layer surfaces and EGL.
find_package(GLUT)
gravimorph_need(build GLUT_FOUND freeglut3-dev freeglut)
find_package(X11)
gravimorph_need(build X11_FOUND libx11-dev Xlib)
add_library(gravimorph_shells STATIC app/glut_shell.cpp app/host_shell.cpp)
target_link_libraries(gravimorph_shells PUBLIC gravimorph_app OpenGL::GL OpenGL::GLX GLUT::GLUT
  X11::X11 ${CMAKE_DL_LIBS})

# The Wayland shell: AUTO builds it where its development files and tools are
# found, ON stops the configure when any is missing, OFF never builds it.
# Without it the program has its X shells only.
set(GRAVIMORPH_WAYLAND AUTO CACHE STRING "Build the Wayland shell: AUTO (where found), ON or OFF")
set_property(CACHE GRAVIMORPH_WAYLAND PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${GRAVIMORPH_WAYLAND}" wayland_choice)
if(NOT wayland_choice MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "GRAVIMORPH_WAYLAND is '${GRAVIMORPH_WAYLAND}': it takes AUTO, ON or OFF")
endif()

# What the Wayland shell needs: the Wayland client, wayland-egl, EGL and
# xkbcommon libraries, the protocols' XML and wayland-scanner, which makes the
# protocols' client glue.
if(NOT wayland_choice STREQUAL "OFF")
  find_package(PkgConfig QUIET)
  gravimorph_need(wayland PKG_CONFIG_FOUND pkg-config pkg-config)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(WAYLAND QUIET IMPORTED_TARGET wayland-client wayland-egl egl xkbcommon)
    if(NOT WAYLAND_FOUND)
      # Asked one by one only to name the missing ones.
      foreach(module_package_what wayland-client|libwayland-dev|wayland-client wayland-egl|libwayland-dev|wayland-egl
          egl|libegl-dev|EGL xkbcommon|libxkbcommon-dev|xkbcommon)
        string(REPLACE "|" ";" module_package_what ${module_package_what})
        list(GET module_package_what 0 module)
        list(GET module_package_what 1 package)
        list(GET module_package_what 2 what)
        pkg_check_modules(wayland_probe_${module} QUIET ${module})
        gravimorph_need(wayland wayland_probe_${module}_FOUND ${package} ${what})
      endforeach()
    endif()
    # The stable and unstable protocols' XML.
    pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
    gravimorph_need(wayland WAYLAND_PROTOCOLS_DIR wayland-protocols wayland-protocols)
  endif()
  find_program(WAYLAND_SCANNER wayland-scanner)
  gravimorph_need(wayland WAYLAND_SCANNER libwayland-bin wayland-scanner)
endif()
get_property(wayland_missing GLOBAL PROPERTY gravimorph_missing_wayland)

# From here on GRAVIMORPH_WAYLAND says whether the shell is built (ON or OFF),
# for the tests' fragments and the program's sources.
# Without the shell, the program's line for --wallpaper and --overlay in a
# Wayland session says how to have it.
set(wayland_packages libwayland-dev libwayland-bin libegl-dev libxkbcommon-dev wayland-protocols)
list(JOIN wayland_packages " " wayland_packages)
if(wayland_choice STREQUAL "OFF")
  set(GRAVIMORPH_WAYLAND OFF)
  message(STATUS "Wayland shell: not built (GRAVIMORPH_WAYLAND is OFF)")
  string(CONCAT no_wayland_hint "it was configured with GRAVIMORPH_WAYLAND=OFF: to have it, "
    "configure it with AUTO or ON and build it again (Debian, Ubuntu: sudo apt install "
    "${wayland_packages})")
elseif(wayland_missing)
  gravimorph_missing(wayland wayland_whats wayland_install)
  if(wayland_choice STREQUAL "ON")
    message(FATAL_ERROR "GRAVIMORPH_WAYLAND is ON, but the Wayland shell needs what is missing "
      "here: ${wayland_whats}. On Debian or Ubuntu install what is missing with\n  ${wayland_install}\n"
      "and configure again, or configure with -DGRAVIMORPH_WAYLAND=AUTO to build without the shell.")
  endif()
  set(GRAVIMORPH_WAYLAND OFF)
  message(STATUS "Wayland shell: not built, missing: ${wayland_whats} (install: ${wayland_install})")
  string(CONCAT no_wayland_hint "to have it, build Gravimorph again with ${wayland_whats} installed "
    "(Debian, Ubuntu: ${wayland_install})")
else()
  set(GRAVIMORPH_WAYLAND ON)
  enable_language(C)
  set(protocol_dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  # The layer shell's XML is the project's own; xdg-shell's toplevel and the
  # decoration manager that asks the compositor for a frame around it come
  # with the system.
  include(cmake/wayland_client_glue.cmake)
  set(protocol_glue)
  foreach(protocol_xml ${CMAKE_CURRENT_SOURCE_DIR}/app/protocols/wlr-layer-shell-unstable-v1.xml
      ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
      ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml)
    wayland_client_glue(${protocol_xml} ${protocol_dir} protocol_glue)
  endforeach()
  target_sources(gravimorph_shells PRIVATE ${protocol_glue} app/wayland_shell.cpp
    app/wayland_surfaces.cpp app/wayland_input.cpp app/wayland_egl.cpp app/wayland_connection.cpp
    app/wayland_supervisor.cpp app/wayland_supervisor_link.cpp)
  target_include_directories(gravimorph_shells PRIVATE ${protocol_dir})
  target_link_libraries(gravimorph_shells PUBLIC PkgConfig::WAYLAND)
  target_compile_definitions(gravimorph_shells PUBLIC GRAVIMORPH_WAYLAND)
  message(STATUS "Wayland shell: built")
endif()

add_executable(gravimorph app/main.cpp)
target_link_libraries(gravimorph PRIVATE gravimorph_shells)
if(NOT GRAVIMORPH_WAYLAND)
  target_compile_definitions(gravimorph PRIVATE GRAVIMORPH_NO_WAYLAND_HINT="${no_wayland_hint}")
endif()

add_subdirectory(tools)
add_subdirectory(bench)

# Install: the program in a private folder, the images in the data folder and
# a launcher on the PATH that starts the program beside its images.
include(GNUInstallDirs)
set(GRAVIMORPH_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/gravimorph)
set(GRAVIMORPH_IMAGE_DIR ${CMAKE_INSTALL_DATADIR}/gravimorph)
# Relative paths from the launcher's folder, so the prefix can be moved.
file(RELATIVE_PATH LAUNCHER_TO_DATA /${CMAKE_INSTALL_BINDIR} /${GRAVIMORPH_IMAGE_DIR})
file(RELATIVE_PATH LAUNCHER_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${GRAVIMORPH_PROGRAM_DIR})
configure_file(install/gravimorph.in ${CMAKE_CURRENT_BINARY_DIR}/launcher/gravimorph @ONLY)

install(TARGETS gravimorph RUNTIME DESTINATION ${GRAVIMORPH_PROGRAM_DIR})
# Started without --images from a folder that holds none of the images, the
# program looks for its own: an installed one at this path from its folder,
# and one in its build tree where the note beside it names the source tree's
# images. The note is never installed, so no path of the build reaches a
# package.
file(RELATIVE_PATH PROGRAM_TO_DATA /${GRAVIMORPH_PROGRAM_DIR} /${GRAVIMORPH_IMAGE_DIR})
target_compile_definitions(gravimorph PRIVATE GRAVIMORPH_PROGRAM_TO_IMAGES="${PROGRAM_TO_DATA}")
file(GENERATE OUTPUT $<TARGET_FILE_DIR:gravimorph>/gravimorph-image-folder
  CONTENT "${CMAKE_CURRENT_SOURCE_DIR}/data\n")
install(FILES
  data/font.bmp data/smoke128.bmp data/aurora2128.bmp data/cloud2128.bmp data/cloudbw2128.bmp
  DESTINATION ${GRAVIMORPH_IMAGE_DIR})
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/launcher/gravimorph
  DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES install/gravimorph.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon that the desktop entry names, in the sizes desktop menus look for
# (drawn by tools/make_gallery.sh).
foreach(icon_size 48 128 256)
  install(FILES install/icons/gravimorph-${icon_size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size}x${icon_size}/apps
    RENAME gravimorph.png)
endforeach()
# Where xscreensaver's settings dialog looks for its programs' options.
install(FILES install/gravimorph.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
# xscreensaver puts libexec/xscreensaver on the PATH of the programs it runs,
# so a link there to the launcher lets "GL: gravimorph --root" work whatever
# the PATH of the session; relative, so the tree can still be moved.
set(GRAVIMORPH_SAVER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
file(RELATIVE_PATH SAVER_TO_LAUNCHER /${GRAVIMORPH_SAVER_DIR} /${CMAKE_INSTALL_BINDIR}/gravimorph)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/saver-link)
file(CREATE_LINK ${SAVER_TO_LAUNCHER} ${CMAKE_CURRENT_BINARY_DIR}/saver-link/gravimorph SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/saver-link/gravimorph DESTINATION ${GRAVIMORPH_SAVER_DIR})
# The man page, copyright, changelog and AppStream data, and the Debian package.
include(install/package.cmake)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests)
endif()

# Every need of the program, its tools and its tests has been looked for:
# what is missing is said now, all of it at once.
gravimorph_stop_if_missing(build)
