# Run by CPack on the packages it has made, to make them the same bytes
# wherever they are made:
# - a Debian package's ar index gives each member (debian-binary,
#   control.tar.gz, data.tar.gz) the mode of the file CPack wrote it from,
#   which follows the umask: each is given 644, as dpkg-deb gives it;
# - a ZIP lists its files in the order the file system lists them, and
#   names their owner: it is packed again from the staged tree (whose times
#   and modes are the build's already), its files in byte order, then every
#   entry's owner and group set to root's.
cmake_policy(VERSION 3.25)
set(epoch "$ENV{SOURCE_DATE_EPOCH}")

# The ar members' modes of the Debian package given.
function(fix_deb_members package)
  file(READ "${package}" signature LIMIT 8)
  if(NOT signature STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is no ar archive")
  endif()
  file(SIZE "${package}" package_size)
  # Each member: a 60-byte header (name 16, time 12, owner 6, group 6, mode
  # 8, size 10, then a back quote and a line feed), its data, and a pad byte
  # to an even offset.
  set(offset 8)
  while(offset LESS package_size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(COMMAND printf "100644  " COMMAND dd of=${package} bs=1 seek=${mode_offset} conv=notrunc status=none
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endfunction()

# Packs the ZIP given again from the staged tree.
function(repack_zip package)
  set(base "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  if(CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    get_filename_component(base "${base}" DIRECTORY)
  endif()
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${base}" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  list(SORT members)
  file(REMOVE "${package}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${package} --format=zip -- ${members} WORKING_DIRECTORY ${base}
                  COMMAND_ERROR_IS_FATAL ANY)
  # Each entry's Info-ZIP Unix extra field (tag 0x7875, 11 bytes: version 1,
  # a 4-byte owner, a 4-byte group) names root.
  file(READ "${package}" bytes HEX)
  set(field "75780b000104")
  set(done 0)
  while(TRUE)
    string(SUBSTRING "${bytes}" ${done} -1 rest)
    string(FIND "${rest}" "${field}" found)
    if(found EQUAL -1)
      break()
    endif()
    math(EXPR at "${done} + ${found}")
    math(EXPR done "${at} + 1")
    math(EXPR odd "${at} % 2")
    math(EXPR group_size_at "${at} + 20")
    string(SUBSTRING "${bytes}" ${group_size_at} 2 group_size)
    if(odd OR NOT group_size STREQUAL "04")
      continue()
    endif()
    math(EXPR owner "${at} / 2 + 6")
    math(EXPR group "${owner} + 5")
    foreach(offset ${owner} ${group})
      execute_process(COMMAND dd if=/dev/zero of=${package} bs=1 seek=${offset} count=4 conv=notrunc status=none
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endwhile()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    fix_deb_members("${package}")
  elseif(package MATCHES "\\.zip$")
    repack_zip("${package}")
  endif()
endforeach()
