# What the build looks for on the system, each named by the Debian package
# that holds it, so that a configure that lacks something says what to
# install rather than which CMake variable came out empty. Each need is
# noted in a list (a global property, so that every folder's notes gather
# in one): "build" for what the build cannot go without, "wayland" for the
# optional Wayland shell.

# Notes `package`, which holds `what`, in `list` unless the variable named
# `found_var` holds a true value (a found flag or a found path).
function(gravimorph_need list found_var package what)
  if(NOT ${found_var})
    set_property(GLOBAL APPEND PROPERTY gravimorph_missing_${list} "${what}|${package}")
  endif()
endfunction()

# Into `what_var`, what the noted packages of `list` hold ("EGL, xkbcommon");
# into `command_var`, the one command that installs them all.
function(gravimorph_missing list what_var command_var)
  get_property(notes GLOBAL PROPERTY gravimorph_missing_${list})
  set(whats)
  set(packages)
  foreach(note ${notes})
    string(REPLACE "|" ";" note ${note})
    list(GET note 0 what)
    list(GET note 1 package)
    list(APPEND whats ${what})
    list(APPEND packages ${package})
  endforeach()
  list(REMOVE_DUPLICATES whats)
  list(REMOVE_DUPLICATES packages)
  list(JOIN whats ", " whats)
  list(JOIN packages " " packages)
  set(${what_var} "${whats}" PARENT_SCOPE)
  set(${command_var} "sudo apt install ${packages}" PARENT_SCOPE)
endfunction()

# Stops the configure when anything is noted in `list`, naming what is
# missing and the command that installs it.
function(gravimorph_stop_if_missing list)
  get_property(notes GLOBAL PROPERTY gravimorph_missing_${list})
  if(notes)
    gravimorph_missing(${list} whats command)
    message(FATAL_ERROR "Gravimorph cannot be built here, missing: ${whats}. On Debian or Ubuntu "
      "install what is missing with\n  ${command}\nand configure again.")
  endif()
endfunction()
