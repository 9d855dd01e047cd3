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

# The compiler, CMake, GLFW, Xlib, the GL, and Mesa's renderers, software one included.
build_packages=(g++ cmake make pkg-config libglfw3-dev libx11-dev libgl-dev libgl1-mesa-dri libglx-mesa0)
# An X server, window manager and fonts of our own where there is no display.
headless_packages=(xvfb openbox fonts-dejavu-core libpng-dev)
# Other window managers the window is tested under, and a session bus for
# those that want one.
window_manager_packages=(icewm xfwm4 xfconf jwm metacity fluxbox twm fvwm awesome dbus-daemon)
# GoogleTest, valgrind, Google Benchmark, the analysers, and what checking the
# desktop entry and building the Debian package take (dpkg-shlibdeps, file).
# clang, to build and test with a second compiler.
test_packages=(googletest libgtest-dev valgrind libbenchmark-dev clang-tidy clang-format cppcheck desktop-file-utils dpkg-dev
    file clang)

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
