# The Windows programs, cross-built with cmake/mingw-w64-x86_64.cmake: the
# stand-alone gravimorph.exe and the screen saver gravimorph.scr, one Win32
# shell in two roles, with the five images inside them as resources.
enable_language(RC)

add_library(gravimorph_win32_shell STATIC app/win32_shell.cpp app/win32_window.cpp
  app/win32_wgl_context.cpp app/win32_console.cpp app/win32_monitors.cpp)
target_link_libraries(gravimorph_win32_shell PUBLIC gravimorph_app OpenGL::GL OpenGL::GLU gdi32 user32)
# What the Wine tests read from outside the programs (app/win32_test_hooks.h),
# only in the builds that those tests make (tests/wine/cross_build.cmake).
option(GRAVIMORPH_WIN32_TEST_HOOKS "Build the Windows programs with the Wine tests' log and read-back" OFF)
if(GRAVIMORPH_WIN32_TEST_HOOKS)
  target_sources(gravimorph_win32_shell PRIVATE app/win32_test_hooks.cpp)
  target_compile_definitions(gravimorph_win32_shell PRIVATE GRAVIMORPH_WIN32_TEST_HOOKS)
endif()

# The images as RCDATA resources named by their file names, which the
# textures' loader finds when neither --images nor the working directory
# gives them (resources/built_in_images_windows.cpp).
set(image_resources ${CMAKE_CURRENT_BINARY_DIR}/images.rc)
set(image_resource_lines "// The five images, made by the build from data/.\n")
foreach(image font.bmp smoke128.bmp aurora2128.bmp cloud2128.bmp cloudbw2128.bmp)
  string(APPEND image_resource_lines "${image} RCDATA \"${CMAKE_CURRENT_SOURCE_DIR}/data/${image}\"\n")
endforeach()
file(GENERATE OUTPUT ${image_resources} CONTENT "${image_resource_lines}")
set_source_files_properties(${image_resources} PROPERTIES GENERATED TRUE)

# The programs' icon, version information and manifest (app/win32_program.rc),
# with the version and the copyright line of LICENSE given here.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright " LIMIT_COUNT 1)
set(version_numbers ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
if(PROJECT_VERSION_PATCH)
  set(version_numbers ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
endif()
set(program_resource_dir ${CMAKE_CURRENT_BINARY_DIR}/program_resources)
string(CONCAT program_files_lines
  "// Made by cmake/windows.cmake for app/win32_program.rc and the settings dialog.\n"
  "#define GRAVIMORPH_VERSION_NUMBERS ${version_numbers}\n"
  "#define GRAVIMORPH_VERSION_TEXT \"${PROJECT_VERSION}\"\n"
  "#define GRAVIMORPH_COPYRIGHT \"${copyright_line}\"\n"
  "#define GRAVIMORPH_ICON_FILE \"${CMAKE_CURRENT_SOURCE_DIR}/install/windows/gravimorph.ico\"\n"
  "#define GRAVIMORPH_MANIFEST_FILE \"${CMAKE_CURRENT_SOURCE_DIR}/app/win32_program.manifest\"\n")
file(GENERATE OUTPUT ${program_resource_dir}/win32_program_files.h CONTENT "${program_files_lines}")
set_property(SOURCE app/win32_program.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/install/windows/gravimorph.ico
  ${CMAKE_CURRENT_SOURCE_DIR}/app/win32_program.manifest)

# A program of the windows subsystem: no console opens when it starts.
add_executable(gravimorph WIN32 app/main_windows.cpp app/win32_program.rc ${image_resources})
target_link_libraries(gravimorph PRIVATE gravimorph_win32_shell)
target_include_directories(gravimorph PRIVATE ${program_resource_dir})

# The screen saver is a program of its own name that Windows starts with /s,
# /p or /c, its settings dialog built in.
add_executable(gravimorph_scr WIN32 app/saver_main_windows.cpp app/win32_settings.cpp
  app/win32_settings.rc app/win32_program.rc ${image_resources})
set_target_properties(gravimorph_scr PROPERTIES OUTPUT_NAME gravimorph SUFFIX .scr)
target_link_libraries(gravimorph_scr PRIVATE gravimorph_win32_shell advapi32 comctl32)
target_include_directories(gravimorph_scr PRIVATE ${program_resource_dir})
target_compile_definitions(gravimorph_scr PRIVATE GRAVIMORPH_SCREEN_SAVER)

# The installer and the zip, after both programs.
include(install/windows/packages.cmake)

# The frame renderer in the Windows shell's window, for the Wine tests'
# golden frames (tools/render_window_windows.cpp).
add_executable(render_frames tools/render_frames.cpp tools/render_window_windows.cpp)
target_include_directories(render_frames PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(render_frames PRIVATE gravimorph_win32_shell)
target_compile_definitions(render_frames PRIVATE GRAVIMORPH_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")

# The Wine tests' own Windows programs (tests/wine), built only for the tests,
# as on the Unix side; the tests' cross-build asks for them.
option(BUILD_TESTING "Build the Wine tests' Windows programs" ON)
if(BUILD_TESTING)
  # Their stand-in for the Screen Saver Settings, which gives the preview its
  # parent window.
  add_executable(wine_preview_parent tests/wine/preview_parent.cpp)
  set_target_properties(wine_preview_parent PROPERTIES OUTPUT_NAME preview_parent)
  target_link_libraries(wine_preview_parent PRIVATE user32 gdi32)
  # Their way of starting a program as Explorer does: no console, no standard
  # handles.
  add_executable(wine_start_detached tests/wine/start_detached.cpp)
  set_target_properties(wine_start_detached PROPERTIES OUTPUT_NAME start_detached)
  # Their eyes inside the settings dialog, and their maker of a window handle
  # that names no window.
  add_executable(wine_dialog_probe tests/wine/dialog_probe.cpp)
  set_target_properties(wine_dialog_probe PROPERTIES OUTPUT_NAME dialog_probe)
  target_link_libraries(wine_dialog_probe PRIVATE user32 comctl32)
endif()
