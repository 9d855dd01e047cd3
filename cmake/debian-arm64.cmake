# Cross-building for Debian's arm64 (64-bit ARM) with Debian's cross
# compilers: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-arm64.cmake
set(debian_architecture arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(gnu_type aarch64-linux-gnu)
set(multiarch aarch64-linux-gnu)
set(qemu_processor aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-common.cmake)
