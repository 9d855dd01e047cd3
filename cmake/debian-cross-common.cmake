# What the toolchain files for Debian's other architectures share; each sets
# the Debian architecture, CMAKE_SYSTEM_PROCESSOR, the compilers' GNU type,
# the multiarch triplet (Debian's DEB_HOST_GNU_TYPE and DEB_HOST_MULTIARCH,
# which differ for i386 alone) and QEMU's name of the processor, then
# includes this.
#
# Debian's cross compilers (crossbuild-essential-ARCH), the libraries and
# headers of the target's own packages installed beside the machine's
# (libx11-dev:ARCH and the rest, under /usr/lib/TRIPLET and
# /usr/include/TRIPLET, TRIPLET the multiarch one), and pkgconf:ARCH's pkg-config for that architecture.
set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_C_COMPILER NAMES ${gnu_type}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${gnu_type}-g++ REQUIRED)
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})
find_program(PKG_CONFIG_EXECUTABLE NAMES ${multiarch}-pkg-config)

# The build runs what it builds (the icon tool draws the icons, the tests
# run): through QEMU's user-mode emulator, unless this machine's processor
# runs the target's code itself (i386 code on x86_64). There the program is
# run through env, as it is: CMake runs a cross-built tool by its target's
# name only where it has an emulator to run it with.
if(debian_architecture STREQUAL i386 AND CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL x86_64)
  find_program(KOCH_SNOWFLAKE_RUN_NATIVE env REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOCH_SNOWFLAKE_RUN_NATIVE})
else()
  find_program(KOCH_SNOWFLAKE_QEMU NAMES qemu-${qemu_processor}-static qemu-${qemu_processor} REQUIRED
               DOC "QEMU's user-mode emulator of the target's processor (Debian: qemu-user-static)")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOCH_SNOWFLAKE_QEMU})
endif()

# The Debian package is of the target's architecture, not of the machine
# that builds it.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
