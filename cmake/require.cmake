# Stops configuring with one message that says which Debian package brings
# NAME, which WHAT cannot be built without, and, where there is one, which
# option builds without it, in place of CMake's own.
#
#     koch_snowflake_missing(NAME DEBIAN_PACKAGE WHAT [OPTION])
function(koch_snowflake_missing name debian_package what)
  set(without "")
  if(ARGC GREATER 3)
    set(without "\nor configure with -D${ARGV3}=OFF to build without ${what}.")
  endif()
  message(FATAL_ERROR
          "${name} was not found, and ${what} cannot be built without it. On Debian it comes with ${debian_package}:\n"
          "    sudo apt-get install ${debian_package}${without}")
endfunction()

# Finds a package that one of the build's options needs, or stops as above.
#
#     koch_snowflake_require(PACKAGE NAME DEBIAN_PACKAGE WHAT OPTION)
macro(koch_snowflake_require package name debian_package what option)
  find_package(${package} QUIET)
  if(NOT ${package}_FOUND)
    koch_snowflake_missing("${name}" ${debian_package} "${what}" ${option})
  endif()
endmacro()

# Finds a program into VARIABLE, or stops as above.
#
#     koch_snowflake_require_program(VARIABLE PROGRAM DEBIAN_PACKAGE WHAT [OPTION])
function(koch_snowflake_require_program variable program debian_package what)
  find_program(${variable} ${program})
  if(NOT ${variable})
    koch_snowflake_missing(${program} ${debian_package} "${what}" ${ARGN})
  endif()
endfunction()
