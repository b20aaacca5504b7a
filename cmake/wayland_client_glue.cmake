# The C glue that wayland-scanner makes for the client side of a protocol:
# its header and its code, written to OUT_DIR and appended to the list
# named by FILES_VAR.
function(wayland_client_glue protocol_xml out_dir files_var)
  get_filename_component(protocol_name ${protocol_xml} NAME_WE)
  set(header ${out_dir}/${protocol_name}-client-protocol.h)
  set(code ${out_dir}/${protocol_name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${WAYLAND_SCANNER} client-header ${protocol_xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${protocol_xml} ${code}
    DEPENDS ${protocol_xml}
    COMMENT "Generating the ${protocol_name} protocol glue")
  set(${files_var} ${${files_var}} ${header} ${code} PARENT_SCOPE)
endfunction()
