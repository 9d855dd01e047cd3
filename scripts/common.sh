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
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}; install them as root (apt-get install ${missing[*]}), or run this as a user who may use sudo" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The compiler, CMake, Xlib and XCB, the GL and GLX, Mesa's renderers, software one
# included, what draws and packs the icons, and gettext's tools for the
# message catalogues.
build_packages=(g++ cmake make pkg-config libx11-dev libx11-xcb-dev libxcb1-dev libgl-dev libopengl-dev libglx-dev libgl1-mesa-dri libglx-mesa0
    librsvg2-bin icoutils gettext)
# An X server, window manager and fonts of our own where there is no display.
headless_packages=(xvfb openbox fonts-dejavu-core libpng-dev)
# Other window managers the window is tested under, and a session bus for
# those that want one.
window_manager_packages=(icewm xfwm4 xfconf jwm metacity fluxbox twm fvwm awesome dbus-daemon)
# GoogleTest, libxml2 (to read the Windows manifest), the locales' sources (for localedef), valgrind, Google Benchmark, the analysers, and what checking the
# desktop entry, the AppStream metadata, the manual page and the Debian package takes (dpkg-shlibdeps, file,
# lintian). clang, to build and test with a second compiler.
test_packages=(googletest locales libgtest-dev libxml2-dev valgrind libbenchmark-dev clang-tidy clang-format cppcheck shellcheck desktop-file-utils dpkg-dev
    file appstream man-db lintian clang)

# The program's version, as CMakeLists.txt names it.
project_version() {
    sed -n 's/^project(koch-snowflake VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"
}

# Configures and builds in the given directory, with any extra CMake options,
# on CMAKE_BUILD_PARALLEL_LEVEL jobs or one a core.
build_in() {
    local directory="$1"
    shift
    cmake -S "$root" -B "$directory" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$directory" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# Configures and builds the program in build/.
build_all() {
    build_in "$build" "$@"
}

# The Windows builds: mingw-w64 for 64- and 32-bit Windows (the win32
# thread model), and NSIS for the installer.
windows_packages=(g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 nsis cmake make)
# Wine, to run the 64-bit build in the tests, with the fonts of the frame it
# draws; objdump comes with mingw-w64's binutils.
wine_packages=(wine wine64 fonts-wine)
# Wine's 32-bit half runs in a Debian 12 root of its own, made once by
# debootstrap in build-wine-root/: installing i386 packages on the machine
# itself would upgrade many of its amd64 ones. The root holds Wine for both
# widths (a 32-bit installer runs on a 64-bit prefix too), Mesa for both and
# Wine's fonts; harness/wine_root.sh runs a command in it.
wine_root="$root/build-wine-root"
wine_root_host_packages=(debootstrap util-linux)
wine_root_packages=(wine wine64 wine32:i386 fonts-wine libgl1 libgl1-mesa-dri libglx-mesa0 libgl1:i386 libgl1-mesa-dri:i386
    libglx-mesa0:i386)

# Configures and builds both Windows executables, in build-win64/ and
# build-win32/, with any extra CMake options; the 32-bit build then makes the
# installer that carries both.
build_windows() {
    build_windows_in "$root/build-win64" "$root/build-win32" "$@"
}

# The same in the two directories given.
build_windows_in() {
    local win64="$1" win32="$2"
    shift 2
    build_in "$win64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@"
    build_in "$win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
        -DKOCH_SNOWFLAKE_WINDOWS64_PROGRAM="$win64/koch-snowflake.exe" "$@"
}

# The Debian archive the machine's own apt uses, or nothing (debootstrap's
# default) if its sources name none.
debian_mirror() {
    {
        cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
        if [ -f /etc/apt/sources.list ]; then awk '$1 == "deb" { print ($2 ~ /^\[/ ? $3 : $2) }' /etc/apt/sources.list; fi
    } | grep '/debian/*$' | head -n 1 || true
}

# Makes the root Wine's 32-bit half runs in, unless it is made already with
# these packages (its .made names those it was made with).
make_wine_root() {
    local made="${wine_root_packages[*]}"
    [ "$(cat "$wine_root/.made" 2>/dev/null)" = "$made" ] && return
    need_packages "${wine_root_host_packages[@]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    local started=$SECONDS mirror
    local in_root=("${sudo[@]}" "$root/harness/wine_root.sh" "$wine_root")
    if [ ! -f "$wine_root/.made" ]; then
        mirror="$(debian_mirror)"
        echo "Making Wine's root in $wine_root" >&2
        "${sudo[@]}" rm -rf "$wine_root"
        "${sudo[@]}" debootstrap --variant=minbase --arch=amd64 bookworm "$wine_root" ${mirror:+"$mirror"} >/dev/null
        "${sudo[@]}" cp /etc/resolv.conf "$wine_root/etc/resolv.conf"
        "${in_root[@]}" dpkg --add-architecture i386
    fi
    "${in_root[@]}" apt-get update -qq
    "${in_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${wine_root_packages[@]}" >/dev/null
    "${in_root[@]}" apt-get clean
    echo "$made" | "${sudo[@]}" tee "$wine_root/.made" >/dev/null
    echo "Wine's root made in $((SECONDS - started)) s" >&2
}
