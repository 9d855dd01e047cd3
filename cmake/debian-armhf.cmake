# Cross-building for Debian's armhf (32-bit ARM, hard float) with Debian's
# cross compilers: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-armhf.cmake
set(debian_architecture armhf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(gnu_type arm-linux-gnueabihf)
set(multiarch arm-linux-gnueabihf)
set(qemu_processor arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-common.cmake)
# GCC notes, for each std::vector of a small struct, that such arguments were
# passed differently before GCC 7.1: nothing here is linked with code that old.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
