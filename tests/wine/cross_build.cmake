# The cross-build of the Windows programs from the same sources, as a test
# stage that the Wine tests need, with the hooks they read the programs by:
# cmake -DSOURCE=... -DBINARY=... -P this.
foreach(step configure build)
  if(step STREQUAL configure)
    set(command ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
      -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw-w64-x86_64.cmake -DGRAVIMORPH_WIN32_TEST_HOOKS=ON)
  else()
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    set(command ${CMAKE_COMMAND} --build ${BINARY} -j${cores})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the Windows cross-build failed at its ${step} step")
  endif()
endforeach()
