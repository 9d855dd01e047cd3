# Finds a package that one of the build's options needs. Where it is missing,
# configuring stops with one message that says which Debian package brings
# it and which option builds without it, in place of CMake's own.
#
#     koch_snowflake_require(PACKAGE NAME DEBIAN_PACKAGE WHAT OPTION)
macro(koch_snowflake_require package name debian_package what option)
  find_package(${package} QUIET)
  if(NOT ${package}_FOUND)
    message(FATAL_ERROR
            "${name} was not found, and ${what} cannot be built without it. On Debian it comes with ${debian_package}:\n"
            "    sudo apt-get install ${debian_package}\n"
            "or configure with -D${option}=OFF to build without ${what}.")
  endif()
endmacro()
