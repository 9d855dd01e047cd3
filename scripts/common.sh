# shellcheck shell=bash
# The package lists below are used by the scripts that source this file.
# shellcheck disable=SC2034
# Shared by the scripts beside it (run, test, bench, package): installing
# what is missing from Debian's packages, and building.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

# Installs those of the named packages that are not installed yet.
need_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The compiler, CMake, Xlib, the GL and GLX, Mesa's renderers, software one
# included, and what draws and packs the icons.
build_packages=(g++ cmake make pkg-config libx11-dev libgl-dev libopengl-dev libglx-dev libgl1-mesa-dri libglx-mesa0
    librsvg2-bin icoutils)
# An X server, window manager and fonts of our own where there is no display.
headless_packages=(xvfb openbox fonts-dejavu-core libpng-dev)
# Other window managers the window is tested under, and a session bus for
# those that want one.
window_manager_packages=(icewm xfwm4 xfconf jwm metacity fluxbox twm fvwm awesome dbus-daemon)
# GoogleTest, the locales' sources (for localedef), valgrind, Google Benchmark, the analysers, and what checking the
# desktop entry, the AppStream metadata, the manual page and the Debian package takes (dpkg-shlibdeps, file,
# lintian). clang, to build and test with a second compiler.
test_packages=(googletest locales libgtest-dev valgrind libbenchmark-dev clang-tidy clang-format cppcheck shellcheck desktop-file-utils dpkg-dev
    file appstream man-db lintian clang)

# Configures and builds in the given directory, with any extra CMake options.
build_in() {
    local directory="$1"
    shift
    cmake -S "$root" -B "$directory" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$directory" --parallel "$(nproc)"
}

# Configures and builds the program in build/.
build_all() {
    build_in "$build" "$@"
}

# The Windows builds: mingw-w64 for 64- and 32-bit Windows (the win32
# thread model), and NSIS for the installers.
windows_packages=(g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 nsis cmake make)
# Wine, to run the 64-bit build in the tests, with the fonts of the frame it
# draws; objdump comes with mingw-w64's binutils.
wine_packages=(wine wine64 fonts-wine)
# Wine's 32-bit half, to run the 32-bit build as well (scripts/test --wine32).
wine32_packages=(wine32:i386 libgl1:i386 libglx0:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386)

# Configures and builds both Windows executables, in build-win64/ and
# build-win32/, with any extra CMake options.
build_windows() {
    build_in "$root/build-win64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@"
    build_in "$root/build-win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" "$@"
}

# Lets apt install i386 packages beside the machine's own.
enable_i386() {
    dpkg --print-foreign-architectures | grep -qx i386 && return
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture i386
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
}
