# The Windows programs under Wine (tests/wine). Their cross-build, from the
# same sources into win32/ of this tree, is a test of its own that the Wine
# tests need first (Debian: g++-mingw-w64-x86-64-posix, wine, wine64, and
# xserver-xephyr for the two monitors side by side).
find_program(WINE_PROGRAM wine)
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(XEPHYR_PROGRAM Xephyr)
if(WINE_PROGRAM AND MINGW_CXX AND XEPHYR_PROGRAM)
  set(win32_build ${CMAKE_BINARY_DIR}/win32)
  add_test(NAME wine.cross_build
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBINARY=${win32_build}
      -P ${CMAKE_CURRENT_LIST_DIR}/wine/cross_build.cmake)
  set_tests_properties(wine.cross_build PROPERTIES LABELS wine TIMEOUT 900
    FIXTURES_SETUP win32_programs)

  # The saver's settings dialog and registry, the installer (made by the
  # cross-build where makensis is found; Debian: nsis) and the zip, each in a
  # Wine prefix of its own (wine/wine_prefix.h).
  add_library(e2e_wine_prefix STATIC ${CMAKE_CURRENT_LIST_DIR}/wine/wine_prefix.cpp)
  target_link_libraries(e2e_wine_prefix PUBLIC e2e_harness)
  target_compile_definitions(e2e_wine_prefix PRIVATE GRAVIMORPH_WIN32_BUILD="${win32_build}")
  foreach(area saver_settings installer resources)
    add_executable(wine_${area}_test ${CMAKE_CURRENT_LIST_DIR}/wine/${area}_test.cpp)
    target_link_libraries(wine_${area}_test PRIVATE e2e_wine_prefix e2e_openbox GTest::gtest_main)
    target_compile_definitions(wine_${area}_test PRIVATE GRAVIMORPH_VERSION="${PROJECT_VERSION}")
    gtest_discover_tests(wine_${area}_test TEST_PREFIX "wine." DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS wine TIMEOUT 600 FIXTURES_REQUIRED win32_programs)
  endforeach()
  # The built files' resources against the icon and LICENSE they come from
  # (Debian: icoutils for wrestool).
  target_compile_definitions(wine_resources_test PRIVATE GRAVIMORPH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The programs themselves: gravimorph.exe, gravimorph.scr /s over two
  # monitors and /p inside another process's window, and the golden scenes
  # drawn by the frame renderer's Windows build.
  add_executable(wine_test ${CMAKE_CURRENT_LIST_DIR}/wine/wine_test.cpp)
  target_link_libraries(wine_test PRIVATE e2e_wine_prefix png_image GTest::gtest_main)
  target_compile_definitions(wine_test PRIVATE GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden"
    GRAVIMORPH_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  gtest_discover_tests(wine_test TEST_PREFIX "wine." DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS wine TIMEOUT 600 FIXTURES_REQUIRED win32_programs)
  message(STATUS "Wine tests: built")
else()
  message(STATUS "Wine tests: not built (no wine, x86_64-w64-mingw32-g++-posix or Xephyr)")
endif()
