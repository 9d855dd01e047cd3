# Reproducible builds: the same sources give the same bytes, whoever builds
# them, wherever, whenever, under whatever umask, time zone and locale.
#
# The build's one time is SOURCE_DATE_EPOCH (the reproducible-builds.org
# convention) where it is set; else the time of the source tree's last
# commit, as a git archive records it or the checkout's git tells it; else
# KOCH_SNOWFLAKE_FALLBACK_EPOCH, with a warning. Never the clock.
# Every packed file and folder takes that time, mode 644 or 755 and root as
# its owner; the compilers write no build path; the Windows linker writes no
# time stamp.

# 2025-01-01 00:00:00 UTC: the time of a build with no SOURCE_DATE_EPOCH
# whose tree says nothing of its commit (a copy outside git, or git missing
# or refusing the checkout). Configuring warns of it: its artefacts match no
# release.
set(KOCH_SNOWFLAKE_FALLBACK_EPOCH 1735689600)

# The commit the source tree is of and the commit's time, into the two
# variables named, and where they were read into the third ("archive",
# "git" or "nothing"). A tree `git archive` made carries them in
# cmake/source_commit.txt (export-subst in .gitattributes), which in a
# checkout holds its placeholder; a checkout's own git is asked then, never
# that of a repository the tree happens to lie in.
function(koch_snowflake_source_commit commit_variable epoch_variable whence_variable)
  set(commit "")
  set(epoch "")
  set(whence nothing)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/source_commit.txt archived LIMIT_COUNT 1)
  if(archived MATCHES "^([0-9a-f]+) ([0-9]+)$")
    set(commit ${CMAKE_MATCH_1})
    set(epoch ${CMAKE_MATCH_2})
    set(whence archive)
  elseif(EXISTS ${PROJECT_SOURCE_DIR}/.git)
    find_package(Git QUIET)
    if(NOT GIT_FOUND)
      message(WARNING "${PROJECT_SOURCE_DIR} is a git checkout, but git is not found: "
                      "the build cannot know its commit or the commit's time")
    else()
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 "--format=%H %ct"
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE error
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
      if(status EQUAL 0 AND out MATCHES "^([0-9a-f]+) ([0-9]+)$")
        set(commit ${CMAKE_MATCH_1})
        set(epoch ${CMAKE_MATCH_2})
        set(whence git)
      else()
        message(WARNING "git cannot read the checkout ${PROJECT_SOURCE_DIR} (${error}): "
                        "the build cannot know its commit or the commit's time")
      endif()
    endif()
  endif()
  set(${commit_variable} "${commit}" PARENT_SCOPE)
  set(${epoch_variable} "${epoch}" PARENT_SCOPE)
  set(${whence_variable} ${whence} PARENT_SCOPE)
endfunction()

# The build's time, in seconds since 1970, into the variable named, and
# where it was taken from into the second ("environment", "commit" or
# "fallback"): SOURCE_DATE_EPOCH, else the commit's, else the fallback, with
# a warning.
function(koch_snowflake_source_date_epoch variable whence_variable commit_epoch)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(whence environment)
  if(epoch STREQUAL "")
    set(epoch "${commit_epoch}")
    set(whence commit)
  endif()
  if(epoch STREQUAL "")
    set(epoch ${KOCH_SNOWFLAKE_FALLBACK_EPOCH})
    set(whence fallback)
    message(WARNING "No SOURCE_DATE_EPOCH and no commit time: the build's time is the fallback "
                    "${KOCH_SNOWFLAKE_FALLBACK_EPOCH} (2025-01-01), and its artefacts match no release. "
                    "Build from a git checkout or a git archive, or set SOURCE_DATE_EPOCH to the release's time.")
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a count of seconds since 1970")
  endif()
  set(${variable} ${epoch} PARENT_SCOPE)
  set(${whence_variable} ${whence} PARENT_SCOPE)
endfunction()
koch_snowflake_source_commit(KOCH_SNOWFLAKE_COMMIT commit_epoch commit_whence)
koch_snowflake_source_date_epoch(KOCH_SNOWFLAKE_SOURCE_DATE_EPOCH epoch_whence "${commit_epoch}")
message(STATUS "The build's time (SOURCE_DATE_EPOCH): ${KOCH_SNOWFLAKE_SOURCE_DATE_EPOCH}")
# What the build is of, for scripts/release's build record.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/source.txt
     CONTENT "commit=${KOCH_SNOWFLAKE_COMMIT}\ncommit_from=${commit_whence}\nsource_date_epoch=${KOCH_SNOWFLAKE_SOURCE_DATE_EPOCH}\nsource_date_epoch_from=${epoch_whence}\n")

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
