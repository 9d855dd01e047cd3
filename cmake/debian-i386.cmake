# Cross-building for Debian's i386 (32-bit x86) with Debian's cross
# compilers: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-i386.cmake
set(debian_architecture i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(gnu_type i686-linux-gnu)
set(multiarch i386-linux-gnu)
set(qemu_processor i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-common.cmake)
