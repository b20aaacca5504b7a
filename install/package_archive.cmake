# Run by cpack once the package is made. CPack writes the members of the
# .deb's ar archive (debian-binary, control.tar.*, data.tar.*) as files first
# and copies their modes from there, so the builder's umask would reach each
# member's header; every header gets the mode dpkg-deb gives them, 0644, so
# two builders with different umasks make the same bytes. An ar archive is an
# 8-byte signature, then per member a 60-byte text header (the mode, in
# octal, at byte 40, the size at byte 48) and the data, padded to an even size.
set(wanted_mode "100644  ")
file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/ar_member_mode" "${wanted_mode}")
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  set(header_offset 8)
  while(header_offset LESS package_size)
    file(READ "${package}" header OFFSET ${header_offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT mode STREQUAL wanted_mode)
      math(EXPR mode_offset "${header_offset} + 40")
      execute_process(
        COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
        INPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/ar_member_mode"
        RESULT_VARIABLE written)
      if(NOT written EQUAL 0)
        message(FATAL_ERROR "could not set the mode of a member of ${package}")
      endif()
    endif()
    math(EXPR header_offset "${header_offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
