# The Windows packages. Each build packs a ZIP of its executable with the
# README and the licence (cpack -G ZIP). The 32-bit build also makes the one
# installer for both widths (target koch-snowflake-installer, with NSIS),
# given the 64-bit build's executable: it installs the 64-bit program on
# 64-bit Windows and the 32-bit one elsewhere.

# The texts as Windows editors expect them: CRLF line endings.
set(windows_texts ${PROJECT_BINARY_DIR}/windows-texts)
configure_file(${PROJECT_SOURCE_DIR}/data/README-windows.txt ${windows_texts}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
# The Russian readme beside the English one: UTF-8 with a byte order mark,
# which every Notepad reads as UTF-8 (one older than Windows 10's takes a
# file without it for the ANSI code page).
configure_file(${PROJECT_SOURCE_DIR}/data/README-windows.ru.txt ${windows_texts}/README.ru.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS koch-snowflake RUNTIME DESTINATION .)
install(FILES ${windows_texts}/README.txt ${windows_texts}/LICENSE.txt DESTINATION .)
install(FILES ${windows_texts}/README.ru.txt DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(windows_bits 64)
else()
  set(windows_bits 32)
endif()
set(CPACK_PACKAGE_NAME koch-snowflake)
set(CPACK_PACKAGE_VENDOR "Koch snowflake developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "five-level Koch snowflake drawn with OpenGL")
set(CPACK_PACKAGE_FILE_NAME koch-snowflake-${PROJECT_VERSION}-win${windows_bits})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
include(CPack)

if(NOT windows_bits EQUAL 32)
  return()
endif()
find_program(MAKENSIS makensis)
find_program(KOCH_SNOWFLAKE_STRIP64 NAMES x86_64-w64-mingw32-strip)
if(NOT MAKENSIS OR NOT KOCH_SNOWFLAKE_STRIP64 OR NOT KOCH_SNOWFLAKE_WINDOWS64_PROGRAM)
  message(STATUS "No installer: it takes makensis, x86_64-w64-mingw32-strip and KOCH_SNOWFLAKE_WINDOWS64_PROGRAM")
  return()
endif()
set(KOCH_SNOWFLAKE_INSTALLER ${PROJECT_BINARY_DIR}/koch-snowflake-${PROJECT_VERSION}-setup.exe)
set(installer_script ${PROJECT_SOURCE_DIR}/data/koch-snowflake.nsi)
# The installer's and uninstaller's icon: the program's own, where this
# build draws it for the executable's resources (target host_icons).
set(installer_icon "")
set(installer_icon_depends "")
if(TARGET host_icons)
  set(installer_icon_file ${PROJECT_BINARY_DIR}/host-icons/koch-snowflake.ico)
  set(installer_icon -DICON=${installer_icon_file})
  set(installer_icon_depends host_icons ${installer_icon_file})
endif()
# Both executables stripped, as in the ZIPs: strip stamps the build's time
# in the header, as cpack's does.
set(stripped ${PROJECT_BINARY_DIR}/installer)
set(build_time ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KOCH_SNOWFLAKE_SOURCE_DATE_EPOCH})
add_custom_command(
  OUTPUT ${stripped}/koch-snowflake-64.exe ${stripped}/koch-snowflake-32.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stripped}
  COMMAND ${build_time} ${KOCH_SNOWFLAKE_STRIP64} -o ${stripped}/koch-snowflake-64.exe
          ${KOCH_SNOWFLAKE_WINDOWS64_PROGRAM}
  COMMAND ${build_time} ${CMAKE_STRIP} -o ${stripped}/koch-snowflake-32.exe $<TARGET_FILE:koch-snowflake>
  DEPENDS ${KOCH_SNOWFLAKE_WINDOWS64_PROGRAM} koch-snowflake
  VERBATIM)
# The installer's copyright line is the executable's.
get_directory_property(installer_copyright DIRECTORY ${PROJECT_SOURCE_DIR}/src/platform/win32 DEFINITION
                       program_copyright)

# Makes an installer of that version, with that README (and the Russian one).
function(add_installer output version readme)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${version} -DCOPYRIGHT=${installer_copyright}
            -DEXE64=${stripped}/koch-snowflake-64.exe -DEXE32=${stripped}/koch-snowflake-32.exe
            -DLICENSE=${windows_texts}/LICENSE.txt -DREADME=${readme} -DREADME_RU=${windows_texts}/README.ru.txt
            -DOUTFILE=${output} ${installer_icon} ${installer_script}
    DEPENDS ${installer_script} ${stripped}/koch-snowflake-64.exe ${stripped}/koch-snowflake-32.exe
            ${windows_texts}/LICENSE.txt ${readme} ${windows_texts}/README.ru.txt ${installer_icon_depends}
    COMMENT "Making the installer ${output}"
    VERBATIM)
endfunction()
add_installer(${KOCH_SNOWFLAKE_INSTALLER} ${PROJECT_VERSION} ${windows_texts}/README.txt)
add_custom_target(koch-snowflake-installer ALL DEPENDS ${KOCH_SNOWFLAKE_INSTALLER})

# The installer shows the program's icon (tested here: the installer is made
# after the tests' own directory is read).
if(BUILD_TESTING AND installer_icon)
  add_test(NAME windows.installer_icon COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/installer_icon_test.sh
                                               ${KOCH_SNOWFLAKE_INSTALLER} ${installer_icon_file})
  set_tests_properties(windows.installer_icon PROPERTIES TIMEOUT 60 LABELS install)
endif()

# For the upgrade's tests under Wine: an installer of the next patch version,
# whose README says which it is.
if(BUILD_TESTING)
  math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
  set(next_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
  file(READ ${PROJECT_SOURCE_DIR}/data/README-windows.txt readme)
  set(next_readme ${PROJECT_BINARY_DIR}/tests/windows/upgrade/README.txt)
  file(CONFIGURE OUTPUT ${next_readme} CONTENT "${readme}\nThe upgrade's test build, version ${next_version}.\n"
       @ONLY NEWLINE_STYLE CRLF)
  set(next_installer ${PROJECT_BINARY_DIR}/tests/windows/koch-snowflake-upgrade-setup.exe)
  add_installer(${next_installer} ${next_version} ${next_readme})
  add_custom_target(koch-snowflake-upgrade-installer ALL DEPENDS ${next_installer})
endif()
