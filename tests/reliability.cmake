# Reliability: storms of input, odd window sizes, the clock's wrap, long runs
# and damaged image files, each against the real program in a real GL context.
set(reliability_dir ${CMAKE_CURRENT_LIST_DIR}/reliability)

foreach(area key_storm odd_window clock_wrap long_run bad_files_gl)
  set(target reliability_${area}_test)
  gravimorph_gl_test(${target} ${reliability_dir}/${area}_test.cpp
                     ${reliability_dir}/frame_driver.cpp)
  target_compile_definitions(${target} PRIVATE
    GRAVIMORPH_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
endforeach()

# The decoder's handling of every length a file can have, without GL.
gravimorph_unit_test(reliability_bmp_lengths_test ${reliability_dir}/bmp_lengths_test.cpp)
