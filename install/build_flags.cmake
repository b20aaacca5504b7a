# The compiler and linker flags Debian builds its packages with
# (dpkg-buildflags with hardening=+all), in every tree, so the program the
# tests run is the program that is packaged. A distribution that brings flags
# of its own can turn ours off with -DGRAVIMORPH_HARDENING=OFF.
option(GRAVIMORPH_HARDENING "build with Debian's hardening flags" ON)

include(CheckCXXCompilerFlag)

# Adds each flag the compiler knows; a compiler without one builds without it.
function(gravimorph_add_known_flags)
  foreach(flag ${ARGN})
    string(MAKE_C_IDENTIFIER "have${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
endfunction()

if(GRAVIMORPH_HARDENING)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  gravimorph_add_known_flags(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
  add_compile_options(-Wformat -Werror=format-security)
  # glibc's checked functions need the optimiser, and it warns without it, so
  # the unoptimised Debug tree (the sanitizer build among them) goes without.
  # The compiler may define the macro itself, hence the -U first.
  set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# No build folder and no build time inside what is built: the same sources
# give the same program wherever and whenever they are built. The build tree
# is named last so that it wins where it lies inside the source tree.
add_compile_options(-Wdate-time)
gravimorph_add_known_flags(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
