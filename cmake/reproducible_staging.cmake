# Run by CPack on the staged tree before it packs it: every file and folder
# takes the build's time (SOURCE_DATE_EPOCH, which the project's CPack
# configuration sets), every folder mode 755 and every file 644, or 755 where
# its owner may run it, whatever the umask it was made under.
cmake_policy(VERSION 3.25)
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT IS_DIRECTORY "${staged}" OR NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "Nothing staged at '${staged}', or no SOURCE_DATE_EPOCH, to make the package reproducible with")
endif()

execute_process(COMMAND find ${staged} -type d -exec chmod 0755 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staged} -type f -perm -u+x -exec chmod 0755 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staged} -type f ! -perm -u+x -exec chmod 0644 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staged} -exec touch --no-dereference --date=@${epoch} {} +
                COMMAND_ERROR_IS_FATAL ANY)

