# shellcheck shell=bash
# The package lists below are used by the scripts that source this file.
# shellcheck disable=SC2034
# Shared by the scripts beside it (run, test, bench, package): installing
# what is missing from Debian's packages, and building.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

# Whether the package is installed, or an installed package provides it
# (from Debian 14 on, qemu-user-binfmt provides qemu-user-static, which is
# gone).
package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' && return
    [[ "$1" != *:* ]] || return 1
    dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
        awk -F'|' -v name="$1" '$1 ~ /^ii/ { n = split($2, provided, ", "); for (i = 1; i <= n; i++) { sub(/ .*/, "", provided[i]); if (provided[i] == name) found = 1 } }
                                END { exit !found }'
}

# Installs those of the named packages that are not installed yet.
need_packages() {
    local missing=()
    for package in "$@"; do
        package_installed "$package" || missing+=("$package")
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

# The first of the named packages that is neither installed nor to be had
# from the archive, or nothing. The package lists are brought up to date
# before a package is taken as missing.
package_not_to_be_had() {
    local package updated=false
    for package in "$@"; do
        package_installed "$package" && continue
        # grep reads the whole answer: with -q it would leave apt-cache
        # writing into a closed pipe, and pipefail take its SIGPIPE for no
        # candidate.
        until apt-cache policy "$package" 2>/dev/null | grep 'Candidate: [^(]' >/dev/null; do
            $updated && { echo "$package"; return; }
            local sudo=()
            [ "$(id -u)" -eq 0 ] || sudo=(sudo)
            "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq || true
            updated=true
        done
    done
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
# lintian). clang, to build and test with a second compiler. git, for the
# release's tests and its rebuild from the commit.
test_packages=(googletest locales libgtest-dev libxml2-dev valgrind libbenchmark-dev clang-tidy clang-format cppcheck shellcheck desktop-file-utils dpkg-dev
    file appstream man-db lintian clang git)

# The Debian architectures a release has a package for: the machine's own,
# and the others cross-built (cmake/debian-ARCH.cmake) with Debian's cross
# compilers, the target's libraries installed beside the machine's, its
# pkg-config, and QEMU's user-mode emulator to run the icon tool.
release_architectures=(amd64 arm64 armhf i386)
cross_library_packages=(libx11-dev libx11-xcb-dev libxcb1-dev libgl-dev libopengl-dev libglx-dev)
# What cross-building for each of the given architectures takes, one
# package a line.
cross_packages() {
    local architecture package
    [ $# -gt 0 ] || return 0
    echo qemu-user-static
    for architecture in "$@"; do
        echo "crossbuild-essential-$architecture"
        for package in pkgconf "${cross_library_packages[@]}"; do
            echo "$package:$architecture"
        done
    done
}
# The release's architectures but the machine's, cross-built from amd64 (the
# toolchain files are for the other three); on another machine, none.
cross_architectures() {
    local architecture
    [ "$(dpkg --print-architecture)" = amd64 ] || return 0
    for architecture in "${release_architectures[@]}"; do
        [ "$architecture" = amd64 ] || echo "$architecture"
    done
}

# Adds the release's other architectures to dpkg and installs what
# cross-building for them takes.
need_cross_packages() {
    local cross packages
    mapfile -t cross < <(cross_architectures)
    mapfile -t packages < <(cross_packages "${cross[@]}")
    need_architectures "${cross[@]}"
    need_packages "${packages[@]}"
}

# Adds to dpkg those of the given architectures it does not know yet, so that
# their packages install beside the machine's.
need_architectures() {
    local architecture sudo=()
    for architecture in "$@"; do
        dpkg --print-foreign-architectures | grep -qxF "$architecture" && continue
        if [ "$(id -u)" -ne 0 ]; then
            command -v sudo >/dev/null || { echo "Add the architecture $architecture as root (dpkg --add-architecture $architecture)" >&2; return 1; }
            sudo=(sudo)
        fi
        echo "Adding the architecture $architecture to dpkg" >&2
        "${sudo[@]}" dpkg --add-architecture "$architecture"
    done
}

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
wine_root_packages=(wine wine64 wine32:i386 fonts-wine libgl1 libgl1-mesa-dri libglx-mesa0 libgl1:i386 libgl1-mesa-dri:i386
    libglx-mesa0:i386)
# The Debian releases the program is built and tested on, 12 and 13. The
# Linux suite runs again in a root of the one the machine is not (the first
# where it is neither), made the same way in build-SUITE-root/, with what
# building and testing the Linux program takes there.
supported_suites=(bookworm trixie)
other_suite="$(
    # shellcheck source=/dev/null
    . /etc/os-release
    for suite in "${supported_suites[@]}"; do
        [ "$suite" != "${VERSION_CODENAME:-}" ] && echo "$suite" && break
    done
)"
other_root="$root/build-$other_suite-root"
# Whether the other release is a later one than the machine's: a package
# built here installs there only then (a package built on Debian 13 needs
# Debian 13's libraries).
other_suite_is_later() {
    local machine suite later=false
    machine="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    for suite in "${supported_suites[@]}"; do
        [ "$suite" = "$other_suite" ] && { $later; return; }
        [ "$suite" = "$machine" ] && later=true
    done
    return 1
}
other_root_packages=("${build_packages[@]}" "${headless_packages[@]}" "${window_manager_packages[@]}"
    "${test_packages[@]}")
# What making a root takes on the machine.
root_host_packages=(debootstrap util-linux)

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

# The codename of the Debian release the os-release file given describes,
# such as bookworm, quoted or not; testing's PRETTY_NAME ("Debian GNU/Linux
# forky/sid") names none.
debian_codename() {
    sed -n "s/^VERSION_CODENAME=[\"']\{0,1\}\([^\"']*\)[\"']\{0,1\}\$/\1/p" "$1"
}

# The Debian archive the machine's own apt uses, or nothing (debootstrap's
# default) if its sources name none.
debian_mirror() {
    {
        cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
        if [ -f /etc/apt/sources.list ]; then awk '$1 == "deb" { print ($2 ~ /^\[/ ? $3 : $2) }' /etc/apt/sources.list; fi
    } | grep '/debian/*$' | head -n 1 || true
}

# Runs a command in a Debian root made below, as root.
in_root() {
    local directory="$1"
    shift
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" "$root/harness/wine_root.sh" "$directory" "$@"
}

# The qemu-user emulator's name for a Debian architecture this machine
# cannot run by itself, or nothing where it can (an amd64 machine runs i386
# programs too).
emulator_name() {
    local machine
    machine="$(dpkg --print-architecture)"
    [ "$1" = "$machine" ] && return
    [ "$machine" = amd64 ] && [ "$1" = i386 ] && return
    case "$1" in
    arm64) echo aarch64 ;;
    armhf | armel) echo arm ;;
    i386) echo i386 ;;
    amd64) echo x86_64 ;;
    *) echo "No emulator known for Debian's $1" >&2; return 1 ;;
    esac
}

# Lets the kernel run programs of the given Debian architectures through
# qemu-user: binfmt_misc mounted where it is not, and qemu-user-static's
# entries registered where they are missing. Each entry has the F flag, the
# emulator opened as it is registered, so that it also runs the programs of
# a root that holds no emulator. What is registered stays for the machine's
# other users, as installing qemu-user-static with systemd would leave it.
need_emulation() {
    local names=() name architecture
    for architecture in "$@"; do
        name="$(emulator_name "$architecture")" || return 1
        [ -z "$name" ] || names+=("$name")
    done
    [ ${#names[@]} -eq 0 ] && return
    need_packages qemu-user-static
    local misc=/proc/sys/fs/binfmt_misc sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    mountpoint -q "$misc" || "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$misc"
    for name in "${names[@]}"; do
        [ -e "$misc/qemu-$name" ] || "${sudo[@]}" tee "$misc/register" <"/usr/lib/binfmt.d/qemu-$name.conf" >/dev/null
        [ "$(head -n 1 "$misc/qemu-$name")" = enabled ] || {
            echo "qemu-$name is registered with binfmt_misc but disabled: $misc/qemu-$name" >&2
            return 1
        }
    done
}

# Runs debootstrap for make_root: its messages (which it writes to its
# standard output, errors too) kept, and said where it fails. A fetch from
# the archive that fails for a moment is met by making the root once more.
debootstrap_root() {
    local directory="$1" architecture="$2" suite="$3" mirror="$4" said attempt sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    said="$(mktemp)"
    for attempt in 1 2; do
        "${sudo[@]}" rm -rf "$directory"
        if "${sudo[@]}" debootstrap --variant=minbase --arch="$architecture" "$suite" "$directory" ${mirror:+"$mirror"} >"$said" 2>&1; then
            rm -f "$said"
            return
        fi
        echo "debootstrap could not make the $suite $architecture root (attempt $attempt of 2): $(grep '^E: ' "$said" | tail -n 1)" >&2
        tail -n 5 "$directory/debootstrap/debootstrap.log" 2>/dev/null >&2 || true
    done
    rm -f "$said"
    return 1
}

# Makes a Debian root of the given suite in the given directory, of the
# first of the given architectures (a comma-separated list) with the others
# added, and with the given packages, unless it is made already with these
# (its .made names them). A root of an architecture this machine cannot run
# runs through qemu-user. A root made once is kept, and a new list is
# installed into it.
make_root() {
    local directory="$1" suite="$2" architectures="$3"
    shift 3
    local made="$suite $architectures $*" own others foreign=()
    IFS=, read -r own others <<<"$architectures"
    IFS=, read -r -a foreign <<<"${others:-}"
    need_emulation "$own"
    [ "$(cat "$directory/.made" 2>/dev/null)" = "$made" ] && return
    need_packages "${root_host_packages[@]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    local started=$SECONDS mirror
    if [ ! -f "$directory/.made" ]; then
        mirror="$(debian_mirror)"
        echo "Making a Debian $suite $own root in $directory" >&2
        debootstrap_root "$directory" "$own" "$suite" "$mirror"
        "${sudo[@]}" cp /etc/resolv.conf "$directory/etc/resolv.conf"
        for architecture in "${foreign[@]}"; do
            in_root "$directory" dpkg --add-architecture "$architecture"
        done
    fi
    update_root_lists "$directory" "$suite"
    in_root "$directory" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
    in_root "$directory" apt-get clean
    echo "$made" | "${sudo[@]}" tee "$directory/.made" >/dev/null
    echo "The $suite $own root made in $((SECONDS - started)) s" >&2
}

# Brings the package lists of a root of the given suite up to date. A
# frozen copy of the archive (a mirror of one day) serves a release whose
# Release file may be past its Valid-Until date, as testing's soon is: only
# there is apt in the root told to take it all the same.
# Every list is fetched, or the update fails: lists APT could not fetch
# would leave it the old ones, or none.
update_root_lists() {
    local directory="$1" suite="$2" said
    said="$(in_root "$directory" apt-get update -qq --error-on=any 2>&1)" && ! grep -q 'is expired' <<<"$said" && return
    grep -q 'is expired' <<<"$said" || { echo "$said" >&2; return 1; }
    echo 'Acquire::Check-Valid-Until "false";' | in_root "$directory" tee /etc/apt/apt.conf.d/99expired-release >/dev/null
    echo "The archive's Release of $suite has expired: taken all the same" >&2
    in_root "$directory" apt-get update -qq --error-on=any
}

# Makes the root Wine's 32-bit half runs in.
make_wine_root() {
    make_root "$wine_root" bookworm amd64,i386 "${wine_root_packages[@]}"
}

# Makes the root of the other Debian release, where the Linux suite runs
# again.
make_other_root() {
    make_root "$other_root" "$other_suite" amd64 "${other_root_packages[@]}"
}

# Runs a command in the background, what it says kept in
# build-logs/NAME.log until await NAME waits for it, prints that and gives
# its status: so that what mostly waits on Debian's archive and the disk
# (making a root) runs beside what takes the processors (building, testing).
declare -A background=()
in_background() {
    local name="$1"
    shift
    mkdir -p "$root/build-logs"
    "$@" >"$root/build-logs/$name.log" 2>&1 &
    background[$name]=$!
}
await() {
    local name="$1" status=0
    wait "${background[$name]}" || status=$?
    cat "$root/build-logs/$name.log"
    unset "background[$name]"
    return "$status"
}
# Stops what still runs in the background, when the script ends early.
stop_background() {
    local pid
    for pid in "${background[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}

# Debian testing, the next release: the Linux program's window, hostile,
# platform and drawing tests run again in a root of it, build-testing-root/,
# so that what the next release changes shows before it is released. Its
# packages are what building those tests and running them takes (git, for
# the build to know its commit).
testing_root="$root/build-testing-root"
testing_root_packages=("${build_packages[@]}" "${headless_packages[@]}" "${window_manager_packages[@]}"
    googletest libgtest-dev locales valgrind git)
make_testing_root() {
    make_root "$testing_root" testing amd64 "${testing_root_packages[@]}"
}

# Runs CTest in a build directory, with any extra options, then names each
# test that skipped itself and the reason it gave: GoogleTest's line after
# "Skipped", or a script's last line.
run_tests() {
    local directory="$1"
    shift
    local status=0 said
    said="$(mktemp)"
    (cd "$directory" && ctest --output-on-failure --parallel "$(nproc)" "$@") | tee "$said" || status=$?
    sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \(.*[^ ]\) \.*\*\*\*Skipped .*/\1/p' "$said" >"$said.names"
    awk 'FILENAME == ARGV[1] { skipped[$0] = 1; next }
         /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); output = 0; reason = ""; next }
         name in skipped && /^Output:$/ { output = 1; next }
         name in skipped && output && /^<end of output>$/ {
             print "Skipped " name ": " reason; delete skipped[name]; output = 0; next }
         output && after { reason = $0; after = 0; next }
         output && /: Skipped$/ { after = 1; next }
         output && /^\[  SKIPPED \]/ { output = 2 }
         output == 1 && NF && !/^-+$/ { reason = $0 }' \
        "$said.names" "$directory/Testing/Temporary/LastTest.log"
    rm -f "$said" "$said.names"
    return "$status"
}

# Mesa's software driver, preloaded into the sanitized program: a file of
# its own under dri/ up to Mesa 24.0, libgallium from Mesa 24.1 on (where
# dri/swrast_dri.so is a small loader of it).
mesa_driver() {
    local directory
    directory="/usr/lib/$(gcc -print-multiarch)"
    local gallium=("$directory"/libgallium-*.so)
    if [ -f "${gallium[0]}" ]; then
        echo "${gallium[0]}"
    elif [ -f "$directory/dri/swrast_dri.so" ]; then
        echo "$directory/dri/swrast_dri.so"
    else
        echo "Mesa's software driver is neither $directory/dri/swrast_dri.so nor $directory/libgallium-*.so" >&2
        return 1
    fi
}

# Whether the GL leaks at exit by itself: a sanitized bare GLX client that
# draws a frame and frees all it was given, on an Xvfb of its own and with
# the library given preloaded, leaks.
gl_leaks_by_itself() {
    local client="$1" preload="$2" fifo number status=0 report
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    local server=$!
    read -r number <"$fifo"
    rm -f "$fifo"
    report="$(DISPLAY=":$number" LD_PRELOAD="$preload" "$client" --once 2>&1)" || status=$?
    kill "$server"
    wait "$server" || true
    [ "$status" -ne 0 ] && grep -q 'LeakSanitizer: detected memory leaks' <<<"$report"
}

# The stages that build and test the Linux program, each in the build
# directory given. Every test, with any extra CMake options:
test_linux() {
    local directory="$1"
    shift
    build_in "$directory" -DBUILD_TESTING=ON -DKOCH_SNOWFLAKE_BENCHMARK=ON -DKOCH_SNOWFLAKE_WERROR=ON "$@"
    run_tests "$directory"
}

# The program and its drawing tests, built with clang:
test_clang() {
    CXX=clang++ build_in "$1" -DBUILD_TESTING=ON -DKOCH_SNOWFLAKE_WERROR=ON -DKOCH_SNOWFLAKE_SCREENSHOT=OFF
    run_tests "$1" -L drawing
}

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# but for the analysers and the release's builds: what they check is the
# source and the scripts, not this build, and the plain build ran them with
# the same tools.
# The program is run with Mesa's driver preloaded: the driver is otherwise
# unloaded before the leak check, and what its globals still hold would be
# reported as leaked from an unknown module. ASan must then allow a library
# loaded ahead of its own runtime. Where the GL leaks by itself, in a client
# that frees all it is given (Mesa's GLX from Mesa 24 on), that leak alone
# is not reported: its blocks are allocated by libGLX_mesa itself, which the
# leak check's fast unwinding names as each allocation's caller. (Unwinding
# the slow way, to see deeper into Mesa, so slows the sanitized program that
# its start-up can outlast the tests' waits.)
test_sanitized() (
    local directory="$1"
    build_in "$directory" -DBUILD_TESTING=ON -DKOCH_SNOWFLAKE_SANITIZE=ON -DKOCH_SNOWFLAKE_WERROR=ON
    PROGRAM_LD_PRELOAD="$(mesa_driver)"
    export PROGRAM_LD_PRELOAD
    export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=print_suppressions=0
    local client="$directory/tests/bare_glx_window"
    if gl_leaks_by_itself "$client" "$PROGRAM_LD_PRELOAD"; then
        LSAN_OPTIONS="$LSAN_OPTIONS:suppressions=$root/tests/mesa_glx_leak.supp"
        if gl_leaks_by_itself "$client" "$PROGRAM_LD_PRELOAD"; then
            echo "A bare GLX client leaks at exit beyond libGLX_mesa's own leak" >&2
            return 1
        fi
        echo "Not reported: the leak of libGLX_mesa at exit, which a bare GLX client that frees all it is given shows too"
    fi
    run_tests "$directory" -LE 'lint|release'
)

# Runs one of the functions of this file, with its arguments, in the Debian
# root given, as a script with errexit would, the checkout shared with it
# (and each directory in WINE_ROOT_SHARE).
in_root_function() {
    local directory="$1"
    shift
    # shellcheck disable=SC2016 # expanded by the root's shell
    WINE_ROOT_SHARE="$root${WINE_ROOT_SHARE:+:$WINE_ROOT_SHARE}" in_root "$directory" \
        bash -c 'set -euo pipefail; source "$0"; "$@"' "$root/scripts/common.sh" "$@"
}

# Installs the Debian package given with apt, runs the command given against
# the program it installed (PROGRAM_UNDER_TEST), then removes the package and
# checks that it left none of its files. As root, where the package's
# architecture runs.
test_installed_package() {
    local deb
    deb="$(realpath "$1")"
    shift
    echo "In $(. /etc/os-release && echo "$PRETTY_NAME") $(dpkg --print-architecture), $(basename "$deb") installed, its program in the window tests:"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
    local installed status=0 program=/usr/bin/koch-snowflake
    installed="$(dpkg-query -L koch-snowflake)"
    if [ -x "$program" ]; then
        PROGRAM_UNDER_TEST="$program" "$@" || status=$?
    else
        echo "FAIL: the package installed no $program" >&2
        status=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq koch-snowflake >/dev/null
    while read -r path; do
        [ -d "$path" ] || [ ! -e "$path" ] || { echo "FAIL: removing the package left $path" >&2; status=1; }
    done <<<"$installed"
    [ "$status" -ne 0 ] || echo "The package installed, drew its window and was removed without a trace"
    return "$status"
}

# Photographs with the screenshot tool given the window of each program
# given, and fails unless every picture is the same file as the first's: the
# one tool writes the same PNG for the same pixels. The pictures are kept
# in the directory given, named by each program's build folder.
same_windows() {
    local tool="$1" pictures="$2" first="$3"
    shift 3
    mkdir -p "$pictures"
    local reference
    reference="$pictures/$(basename "$(dirname "$first")").png"
    "$tool" "$reference" "$first" >/dev/null
    local program picture status=0
    for program in "$@"; do
        picture="$pictures/$(basename "$(dirname "$program")").png"
        if ! "$tool" "$picture" "$program" >/dev/null; then
            echo "FAIL: no picture of $program's window" >&2
            status=1
        elif cmp -s "$reference" "$picture"; then
            echo "$program drew the same window as $first, pixel for pixel"
        else
            echo "FAIL: $program drew another window than $first: $picture against $reference" >&2
            status=1
        fi
    done
    return "$status"
}

# The stages for Debian's other architectures. Each cross-built one runs
# through qemu-user; i386 runs on an amd64 machine as it is.

# Whether this machine cross-builds the release's other architectures (an
# amd64 one does); where it does not, says that the stage named is left out.
cross_builds_here() {
    [ -n "$(cross_architectures)" ] && return
    echo "Left out on $(dpkg --print-architecture): $1 (the other architectures are cross-built from amd64 only)"
    return 1
}

# What the arm64 program's tests take besides what cross-building takes:
# GoogleTest and libpng of arm64, and Mesa's arm64 GL for its windows.
emulated_test_packages=(libgtest-dev:arm64 libpng-dev:arm64 libgl1-mesa-dri:arm64 libglx-mesa0:arm64)

# The arm64 and armhf programs, cross-built with warnings as errors in
# build-arm64/ and build-armhf/, arm64's with its tests. Its drawing,
# platform and harness tests run through qemu-user, on this machine's X
# servers; then the arm64 program's window is photographed beside the
# machine's own program's, and must be the same picture. After the Linux
# build, whose program and screenshot tool it takes.
test_cross() {
    cross_builds_here "the arm64 and armhf builds and arm64's tests" || return 0
    need_architectures arm64 armhf
    local packages
    mapfile -t packages < <(cross_packages arm64 armhf | tr ' ' '\n')
    need_packages "${packages[@]}" "${emulated_test_packages[@]}"
    need_emulation arm64
    build_in "$root/build-arm64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/debian-arm64.cmake" -DBUILD_TESTING=ON \
        -DKOCH_SNOWFLAKE_WERROR=ON
    build_in "$root/build-armhf" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/debian-armhf.cmake" -DBUILD_TESTING=OFF \
        -DKOCH_SNOWFLAKE_SCREENSHOT=OFF -DKOCH_SNOWFLAKE_WERROR=ON
    run_tests "$root/build-arm64" -L 'drawing|platform|harness'
    same_windows "$build/tools/screenshot" "$root/build-arm64/windows" "$build/koch-snowflake" "$root/build-arm64/koch-snowflake"
}

# The Debian release of the machine, of which the roots of other
# architectures are made: the packages built here need its libraries.
machine_suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"

# The Linux suite on i386 runs in an i386 root of the machine's release of
# its own, made in build-i386-root/ and kept, with what building and testing
# the program takes but the analysers, clang, valgrind, Google Benchmark,
# Wine and the window managers other than openbox.
i386_root="$root/build-i386-root"
i386_root_packages=("${build_packages[@]}" "${headless_packages[@]}" googletest libgtest-dev locales git
    desktop-file-utils dpkg-dev file appstream man-db lintian)
# What the i386 suite runs: every test that the root has the tools for.
i386_labels='drawing|platform|harness|window|storm|hostile|install'
absent_window_managers='/(IceWM|Icewm|Xfwm4|JWM|Jwm|Metacity|Fluxbox|Twm|Fvwm|Awesome)$'

# The i386 program and its tests built natively there with warnings as
# errors, in build-i386/, and run; then the i386 package given installed
# there and the window tests run against the program it installed.
test_i386() {
    cross_builds_here "the i386 suite and package" || return 0
    make_root "$i386_root" "$machine_suite" i386 "${i386_root_packages[@]}"
    in_root_function "$i386_root" i386_suite "$@"
}

# The same, in the i386 root.
i386_suite() {
    local directory="$root/build-i386"
    build_in "$directory" -DBUILD_TESTING=ON -DKOCH_SNOWFLAKE_WERROR=ON
    run_tests "$directory" -L "$i386_labels" -E "$absent_window_managers"
    test_installed_package "$1" run_tests "$directory" -L window -E "$absent_window_managers"
}

# The arm64 package is installed in an arm64 root of the machine's release
# of its own, made in build-arm64-root/ and kept, which runs through
# qemu-user: an X server, openbox and fonts for its window.
arm64_root="$root/build-arm64-root"
arm64_root_packages=(xvfb openbox fonts-dejavu-core)

# The arm64 package given installed there, and the arm64 build's window
# tests (by test_cross) run against the program it installed, every one of
# them emulated.
test_arm64_package() {
    cross_builds_here "the arm64 package" || return 0
    make_root "$arm64_root" "$machine_suite" arm64 "${arm64_root_packages[@]}"
    in_root_function "$arm64_root" test_installed_package "$1" "$root/build-arm64/tests/window_test"
}
