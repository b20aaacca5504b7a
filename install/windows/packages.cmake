# What the Windows build hands out, made after the two programs: the
# installer gravimorph-setup.exe (makensis from Debian's nsis; without it the
# build says so and makes the zip alone) and a zip of the two programs with a
# README for those who install the .scr by hand.
set(windows_package_dir ${CMAKE_CURRENT_BINARY_DIR}/windows-packages)
set(windows_installer ${CMAKE_CURRENT_BINARY_DIR}/gravimorph-setup.exe)
set(windows_zip ${CMAKE_CURRENT_BINARY_DIR}/gravimorph-${PROJECT_VERSION}-windows.zip)

# Windows' Notepad of old shows a file with Unix line ends as one line.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${windows_package_dir}/README.txt
  @ONLY NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gravimorph> $<TARGET_FILE:gravimorph_scr>
    ${windows_package_dir}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip
    $<TARGET_FILE_NAME:gravimorph> $<TARGET_FILE_NAME:gravimorph_scr> README.txt
  WORKING_DIRECTORY ${windows_package_dir}
  DEPENDS gravimorph gravimorph_scr ${windows_package_dir}/README.txt
  COMMENT "Packing the Windows programs into ${windows_zip}"
  VERBATIM)
set(windows_packages ${windows_zip})

find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(nsis_script ${CMAKE_CURRENT_LIST_DIR}/gravimorph.nsi)
  add_custom_command(OUTPUT ${windows_installer}
    COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} "-DCOPYRIGHT=${copyright_line}"
      -DPROGRAM=$<TARGET_FILE:gravimorph> -DSAVER=$<TARGET_FILE:gravimorph_scr>
      -DOUTFILE=${windows_installer} ${nsis_script}
    DEPENDS gravimorph gravimorph_scr ${nsis_script} ${CMAKE_CURRENT_LIST_DIR}/gravimorph.ico
      ${CMAKE_CURRENT_LIST_DIR}/wizard.bmp
    COMMENT "Making the Windows installer ${windows_installer}"
    VERBATIM)
  list(APPEND windows_packages ${windows_installer})
else()
  message(STATUS "Windows installer: not made (no makensis; Debian: nsis)")
endif()

add_custom_target(windows_packages ALL DEPENDS ${windows_packages})
