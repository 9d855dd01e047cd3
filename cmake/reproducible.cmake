# Reproducible builds: the same sources give the same bytes, whoever builds
# them, wherever, whenever, under whatever umask, time zone and locale.
#
# The build's one time is SOURCE_DATE_EPOCH (the reproducible-builds.org
# convention) where it is set; else the time of the source tree's last git
# commit; else, outside git, KOCH_SNOWFLAKE_FALLBACK_EPOCH. Never the clock.
# Every packed file and folder takes that time, mode 644 or 755 and root as
# its owner; the compilers write no build path; the Windows linker writes no
# time stamp.

# 2025-01-01 00:00:00 UTC: the time of a build outside git with no
# SOURCE_DATE_EPOCH.
set(KOCH_SNOWFLAKE_FALLBACK_EPOCH 1735689600)

# The build's time, in seconds since 1970, into the variable named.
function(koch_snowflake_source_date_epoch variable)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "" AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(epoch STREQUAL "")
    set(epoch ${KOCH_SNOWFLAKE_FALLBACK_EPOCH})
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a count of seconds since 1970")
  endif()
  set(${variable} ${epoch} PARENT_SCOPE)
endfunction()
koch_snowflake_source_date_epoch(KOCH_SNOWFLAKE_SOURCE_DATE_EPOCH)
message(STATUS "The build's time (SOURCE_DATE_EPOCH): ${KOCH_SNOWFLAKE_SOURCE_DATE_EPOCH}")

# No build folder in the objects: the sources are named from the source tree
# and the generated files from the build tree (the later map wins where the
# build tree lies inside the source tree).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
# No link time in a Windows executable's header.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# Installed folders rwxr-xr-x whatever the umask (files are 644, programs 755
# already).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

# CPack: its own times (the Debian package's members, the gzip headers) from
# SOURCE_DATE_EPOCH, the ZIPs' local times in UTC, and every staged file and
# folder given the build's time and mode before it is packed.
set(reproducible_config ${PROJECT_BINARY_DIR}/CPackReproducible.cmake)
file(CONFIGURE OUTPUT ${reproducible_config}
     CONTENT "set(ENV{SOURCE_DATE_EPOCH} ${KOCH_SNOWFLAKE_SOURCE_DATE_EPOCH})\nset(ENV{TZ} UTC)\n")
set(CPACK_PROJECT_CONFIG_FILE ${reproducible_config})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_package.cmake)
