# The Debian package, made by CMake's own packager from a Release build tree
# (the README's "Debian package" has the commands, docs/packaging.md the rest).
# Every control field is set here from the project; Depends is computed from
# the program's real libraries by dpkg-shlibdeps. The files Debian asks of a
# package (copyright, changelog, man page, AppStream data) are installed by
# plain `cmake --install` too, so both ways give the same tree.

# The project has no web site yet: the homepage, the maintainer's address and
# the screenshot's address stand on a reserved example domain until it has one.
set(GRAVIMORPH_HOMEPAGE "https://gravimorph.example.org/")
set(GRAVIMORPH_MAINTAINER "Gravimorph developers <gravimorph@example.org>")
set(GRAVIMORPH_APPSTREAM_ID "org.example.gravimorph")
# Debian names the documentation folder after the package, not the project.
set(GRAVIMORPH_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/gravimorph)

# The changelog's newest entry is the release: it must be the project's
# version, and its date is the release date the AppStream data shows.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${changelog} newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^gravimorph \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "install/changelog's newest entry is not version "
    "${PROJECT_VERSION}: give that version an entry of its own at the top")
endif()
file(STRINGS ${changelog} newest_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT newest_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "install/changelog: no date in '${newest_trailer}'")
endif()
set(match 1)
foreach(field day month_name year hour minute second zone_sign zone_hours zone_minutes)
  set(${field} "${CMAKE_MATCH_${match}}")
  math(EXPR match "${match} + 1")
endforeach()
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${month_name} month_index)
math(EXPR month "${month_index} + 1")
# The release's moment in seconds since 1970 (UTC): the time every file of
# the package carries, so two builds of one release are the same bytes. The
# days are counted from a year that starts in March, so the leap day is last.
math(EXPR march_year "${year} - (14 - ${month}) / 12")
math(EXPR year_of_era "${march_year} % 400")
math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
math(EXPR days_since_1970 "${march_year} / 400 * 146097 + ${year_of_era} * 365 \
  + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year} - 719468")
math(EXPR GRAVIMORPH_RELEASE_EPOCH "${days_since_1970} * 86400 + ${hour} * 3600 \
  + ${minute} * 60 + ${second} - (${zone_sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(GRAVIMORPH_RELEASE_DATE "${year}-${month}-${day}")

# Debian ships man pages and changelogs compressed with gzip -9; -n leaves the
# file's name and time out, so the same sources give the same bytes.
find_program(GZIP_PROGRAM gzip)
if(NOT GZIP_PROGRAM)
  message(FATAL_ERROR "gzip is needed to compress the man page and the changelog")
endif()
set(compressed_dir ${CMAKE_CURRENT_BINARY_DIR}/compressed)
function(gravimorph_compress source name)
  add_custom_command(OUTPUT ${compressed_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${compressed_dir}/${name}
    COMMAND ${GZIP_PROGRAM} -9nf ${compressed_dir}/${name}
    DEPENDS ${source}
    VERBATIM)
endfunction()
gravimorph_compress(${CMAKE_CURRENT_LIST_DIR}/gravimorph.6 gravimorph.6)
gravimorph_compress(${changelog} changelog)
add_custom_target(compressed_docs ALL
  DEPENDS ${compressed_dir}/gravimorph.6.gz ${compressed_dir}/changelog.gz)
# Building the program alone is enough to install it.
add_dependencies(gravimorph compressed_docs)

configure_file(${CMAKE_CURRENT_LIST_DIR}/gravimorph.metainfo.xml
  ${CMAKE_CURRENT_BINARY_DIR}/metainfo/${GRAVIMORPH_APPSTREAM_ID}.metainfo.xml @ONLY)

install(FILES ${compressed_dir}/gravimorph.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${compressed_dir}/changelog.gz
  DESTINATION ${GRAVIMORPH_DOC_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/metainfo/${GRAVIMORPH_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# MATE's screen saver offers the programs it finds described here, but runs
# only those in its own folders and xscreensaver's: the entry names the link
# in /usr/libexec/xscreensaver, which the package (prefix /usr) installs.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/gravimorph-mate.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers RENAME gravimorph.desktop)
# A user's documentation: the README beside its pages on each desktop and
# the reference, and the pictures they show, laid out as in the source tree,
# so their links work in the installed folder too (the help screen sends the
# reader there). The developers' pages (hacking, testing, benchmarks,
# packaging, the Windows build) stay in the source tree.
set(directory_permissions
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(user_docs reference.md desktops.md
  screenshot.png xscreensaver-settings.png windows-settings.png windows-saver.png)
list(TRANSFORM user_docs PREPEND ${PROJECT_SOURCE_DIR}/docs/)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${GRAVIMORPH_DOC_DIR})
install(FILES ${user_docs} DESTINATION ${GRAVIMORPH_DOC_DIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/gallery DESTINATION ${GRAVIMORPH_DOC_DIR}/docs
  DIRECTORY_PERMISSIONS ${directory_permissions})
# A stripped program still carries the compilers' names and notes; Debian's
# own packaging removes them, and so does ours.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${GRAVIMORPH_PROGRAM_DIR}/gravimorph\"
      RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR \"strip failed: \${stripped}\")
    endif()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gravimorph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${GRAVIMORPH_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated 3-D black hole for the desktop and as a screen saver")
# Debian shows the long description as it is written, so it is wrapped here.
set(CPACK_PACKAGE_DESCRIPTION "\
Gravimorph draws a black hole: a glowing funnel of textured, translucent
bands rises from a wide rim to a small black core, smoke-like particles
spiral into it, coloured stars turn around the scene, and the camera drifts
on slow random paths, so the motion never repeats. It runs full screen or in
a window with OpenGL; keys change speeds, sizes, textures, wireframe,
hyperspace trails and more.

It also works as a screen saver: xscreensaver and MATE's screen saver can
run it in their own windows, and xscreensaver shows its settings in its
dialog.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the packager creates itself would otherwise follow the umask;
# even so, mkdir applies the umask to them, and CPack copies it into the ar
# archive's headers: the two scripts undo that before and after the packing.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_directories.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_archive.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${GRAVIMORPH_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Gravimorph is a program of its own first: without a screen saver it is as
# useful as ever, which Debian's rules make a Suggests, not a Recommends.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Read by cpack as it starts. Debian's rules put a game's programs in
# /usr/games, and lintian rejects a package of section games without one; a
# tree configured for another folder is stopped here rather than packaged
# wrongly. Every member of the archives is dated at the release, unless the
# caller's SOURCE_DATE_EPOCH names another moment.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/package_config.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "\
if(CPACK_GENERATOR STREQUAL \"DEB\" AND NOT \"${CMAKE_INSTALL_BINDIR}\" STREQUAL \"games\")
  message(FATAL_ERROR \"the Debian package needs the launcher in /usr/games: \"
    \"configure this tree with -DCMAKE_INSTALL_BINDIR=games\")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${GRAVIMORPH_RELEASE_EPOCH})
endif()
")

include(CPack)
