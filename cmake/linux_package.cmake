# Installed as a desktop program: the executable, its desktop entry and
# AppStream metadata, the icons drawn from its own frame, a manual page, and
# the copyright and changelog under the doc directory. `cmake --install`
# and the Debian package (cpack -G DEB) install the same tree.
include(GNUInstallDirs)

# The program's desktop identity: the desktop entry and the metadata are
# named after it.
set(KOCH_SNOWFLAKE_APP_ID org.koch_snowflake.koch_snowflake)
set(KOCH_SNOWFLAKE_MAINTAINER "Koch snowflake developers <developers@koch-snowflake.org>")

install(TARGETS koch-snowflake RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/${KOCH_SNOWFLAKE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(data/${KOCH_SNOWFLAKE_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/${KOCH_SNOWFLAKE_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${KOCH_SNOWFLAKE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons: the scalable one, and the theme's PNG sizes beside it.
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_BINARY_DIR}/koch-snowflake.svg DESTINATION ${hicolor}/scalable/apps)
foreach(size IN LISTS KOCH_SNOWFLAKE_HICOLOR_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/icons/koch-snowflake-${size}.png DESTINATION ${hicolor}/${size}x${size}/apps
          RENAME koch-snowflake.png)
endforeach()

# The copyright in Debian's machine-readable form, its licence text the
# LICENSE's own.
file(READ LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no copyright notice followed by its terms")
endif()
set(KOCH_SNOWFLAKE_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
# Each line indented by one space, each blank line a lone dot.
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " KOCH_SNOWFLAKE_LICENCE_TEXT " ${terms}")
set(docs ${PROJECT_BINARY_DIR}/doc)
configure_file(data/copyright.in ${docs}/copyright @ONLY)
install(FILES ${docs}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog and the manual page, compressed as Debian ships them: at the
# highest level, with no name or time stamp in the header.
find_program(GZIP gzip REQUIRED)
configure_file(data/changelog ${docs}/changelog COPYONLY)
configure_file(data/koch-snowflake.1.in ${docs}/koch-snowflake.1 @ONLY)
# The Russian manual page, kept beside the English one.
configure_file(data/koch-snowflake.ru.1.in ${docs}/ru/koch-snowflake.1 @ONLY)
set(compressed)
foreach(file changelog koch-snowflake.1 ru/koch-snowflake.1)
  add_custom_command(OUTPUT ${docs}/${file}.gz
                     COMMAND ${GZIP} -9nkf ${docs}/${file}
                     DEPENDS ${docs}/${file}
                     COMMENT "Compressing ${file}")
  list(APPEND compressed ${docs}/${file}.gz)
endforeach()
add_custom_target(koch-snowflake-docs ALL DEPENDS ${compressed})
install(FILES ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${docs}/koch-snowflake.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/ru/koch-snowflake.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)

# The Debian package: cpack -G DEB. Its dependencies are read off the
# libraries the executable links to.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME koch-snowflake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "five-level Koch snowflake drawn with OpenGL")
set(CPACK_PACKAGE_DESCRIPTION
    "Koch snowflake opens one window and draws in it, with OpenGL, a yellow
triangle on black whose three edges are refined five times by Koch's
construction: each middle third is painted out and replaced by the two sides
of a bump, in colours that follow from the bump's size and place.

It reads no options, files or settings; closing the window ends it.")
set(CPACK_PACKAGE_CONTACT "${KOCH_SNOWFLAKE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
