# What `cmake --install` puts in place and the Debian package that CPack
# makes of it (scripts/package): the program, stripped by CPack; its
# manual page and the demo tool's, compressed as Debian has them; the demo
# database tool; the completion scripts of bash, zsh and fish, printed by
# the program from its own command table, where each shell looks for
# them; and the package's copyright and changelog. The package's version
# is project(VERSION), the one the program and its banner show.

set(QUILLET_PACKAGE_MAINTAINER "quillet developers <quillet@example.org>"
  CACHE STRING "The Maintainer of the Debian package")

set(_generated ${CMAKE_BINARY_DIR}/installed)
file(MAKE_DIRECTORY ${_generated})

# The manual pages, their version line set to the project's, gzipped with
# no name or time stamp in them (gzip -n) so that builds agree byte for byte.
set(_man_pages)
foreach(page quillet quillet_make_demo)
  file(READ ${PROJECT_SOURCE_DIR}/docs/${page}.1 _text)
  string(REGEX REPLACE "\"quillet[ 0-9.]*\" \"User Commands\"" "\"quillet ${PROJECT_VERSION}\" \"User Commands\""
    _text "${_text}")
  file(WRITE ${_generated}/${page}.1 "${_text}")
  add_custom_command(OUTPUT ${_generated}/${page}.1.gz
    COMMAND gzip -9nf -k ${_generated}/${page}.1
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
    COMMENT "Compressing the manual page ${page}.1")
  list(APPEND _man_pages ${_generated}/${page}.1.gz)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/docs/quillet.1 ${PROJECT_SOURCE_DIR}/docs/quillet_make_demo.1)

# The completion scripts, made by the program just built.
set(_completions
  bash ${_generated}/quillet.bash
  zsh ${_generated}/_quillet
  fish ${_generated}/quillet.fish)
set(_completion_files)
while(_completions)
  list(POP_FRONT _completions shell file)
  add_custom_command(OUTPUT ${file}
    COMMAND sh -c "\"$0\" completion ${shell} > \"$1.new\" && mv \"$1.new\" \"$1\"" $<TARGET_FILE:quillet> ${file}
    DEPENDS quillet
    COMMENT "Writing the ${shell} completion of quillet"
    VERBATIM)
  list(APPEND _completion_files ${file})
endwhile()

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${_generated}/changelog @ONLY)
add_custom_command(OUTPUT ${_generated}/changelog.gz
  COMMAND gzip -9nf -k ${_generated}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog")

add_custom_target(quillet_installed_files ALL
  DEPENDS ${_man_pages} ${_completion_files} ${_generated}/changelog.gz)

install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_generated}/quillet.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME quillet)
install(FILES ${_generated}/_quillet DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${_generated}/quillet.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_generated}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUILLET_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "append text files to the notes of a PAF 2.x genealogy database")
# The extended description; CPack puts it below the summary, each line
# indented by one blank as Debian's control file has it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "quillet adds the lines of a plain text file (or a Word or OpenDocument
document) to the notes of individuals in a DOS-era PAF 2.x database:
one person, a list of people or everyone, from 80 x 25 screens or from
the command line. It only ever appends, keeps every byte it does not
interpret, writes each individual's notes so that a failure or a power
cut leaves the database consistent, backs up the files before each run
and can undo or resume a run.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
