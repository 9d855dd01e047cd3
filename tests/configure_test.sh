#!/usr/bin/env bash
# Configures the sources in scratch folders with one package or program
# hidden from CMake at a time, and checks that configuring stops with the
# Debian package that brings it and the option that builds without it, if
# there is one, and that this option then configures; and that without the
# icon tools the program builds and installs its SVG icon alone.
#
#     configure_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# hidden package | Debian package | option that builds without it | options that need it
cases="GTest|libgtest-dev|BUILD_TESTING|-DBUILD_TESTING=ON
benchmark|libbenchmark-dev|KOCH_SNOWFLAKE_BENCHMARK|-DBUILD_TESTING=OFF -DKOCH_SNOWFLAKE_BENCHMARK=ON
PNG|libpng-dev|KOCH_SNOWFLAKE_SCREENSHOT|-DBUILD_TESTING=OFF -DKOCH_SNOWFLAKE_SCREENSHOT=ON
Gettext|gettext|KOCH_SNOWFLAKE_TRANSLATIONS|-DBUILD_TESTING=OFF -DKOCH_SNOWFLAKE_SCREENSHOT=OFF"

# A tree of the machine's programs, less those named, that find_program
# alone is made to search: CMake options that hide them.
hide_programs() {
    local tree="$scratch/programs-${*// /-}" directory program
    for directory in /usr/local/bin /usr/bin /bin; do
        mkdir -p "$tree$directory"
        for program in "$directory"/*; do
            [[ " $* " == *" ${program##*/} "* ]] || ln -sf "$program" "$tree$directory/"
        done
    done
    echo "-DCMAKE_FIND_ROOT_PATH=$tree -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=ONLY"
}

# Configuring with the options given stops with the Debian package named.
stops_for() {
    local debian="$1" output
    shift
    if output="$(cmake "$@" 2>&1)"; then
        fail "configuring with $* succeeded"
    fi
    grep -qxE "[[:space:]]*sudo apt-get install $debian" <<<"$output" || fail "no word of $debian:
$output"
    echo "$output"
}

# Packages the program itself needs, with no option to build without them:
# hidden package | Debian package.
required="OpenGL|libopengl-dev
X11|libx11-dev"
while IFS='|' read -r package debian; do
    stops_for "$debian" -S "$source_dir" -B "$scratch/$package" -DBUILD_TESTING=OFF \
        "-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON" >/dev/null
    echo "without $package: $debian"
done <<<"$required"

# The icon tools: rsvg-convert draws the PNG icons, and the Windows build's
# icon is packed by icotool, which no Linux build needs. With both hidden,
# the program builds and installs its SVG icon alone.
read -ra hidden <<<"$(hide_programs rsvg-convert)"
output="$(stops_for librsvg2-bin -S "$source_dir" -B "$scratch/rsvg" -DBUILD_TESTING=OFF "${hidden[@]}")"
grep -qF -- "-DKOCH_SNOWFLAKE_PNG_ICONS=OFF" <<<"$output" || fail "without rsvg-convert, no word of its option:
$output"
echo "without rsvg-convert: librsvg2-bin, or -DKOCH_SNOWFLAKE_PNG_ICONS=OFF"
read -ra hidden <<<"$(hide_programs icotool)"
output="$(cmake -S "$source_dir" -B "$scratch/icotool" -DBUILD_TESTING=OFF "${hidden[@]}" 2>&1)" ||
    fail "without icotool, the Linux build does not configure:
$output"
read -ra hidden <<<"$(hide_programs rsvg-convert icotool)"
build="$scratch/no-icon-tools"
output="$(cmake -S "$source_dir" -B "$build" -DBUILD_TESTING=OFF -DKOCH_SNOWFLAKE_PNG_ICONS=OFF "${hidden[@]}" 2>&1 &&
    cmake --build "$build" --parallel 2 2>&1 && DESTDIR="$build/installed" cmake --install "$build" 2>&1)" ||
    fail "without rsvg-convert and icotool, -DKOCH_SNOWFLAKE_PNG_ICONS=OFF does not build and install:
$output"
icons="$(cd "$build/installed" && find . -path '*/icons/*' -type f)"
[ "$icons" = ./usr/local/share/icons/hicolor/scalable/apps/koch-snowflake.svg ] || fail "without the icon tools, the icons installed are: $icons"
echo "without rsvg-convert and icotool: the program and its SVG icon"

while IFS='|' read -r package debian option needing; do
    build="$scratch/$package"
    read -ra options <<<"$needing"
    hide=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
    if output="$(cmake -S "$source_dir" -B "$build" "${hide[@]}" "${options[@]}" 2>&1)"; then
        fail "without $package, configuring with ${options[*]} succeeded"
    fi
    grep -qxE "[[:space:]]*sudo apt-get install $debian" <<<"$output" || fail "without $package, no word of $debian:
$output"
    grep -qF -- "-D$option=OFF" <<<"$output" || fail "without $package, no word of -D$option=OFF:
$output"
    output="$(cmake -S "$source_dir" -B "$build" "${hide[@]}" "${options[@]}" -D"$option"=OFF 2>&1)" ||
        fail "without $package, -D$option=OFF does not configure either:
$output"
    echo "without $package: $debian, or -D$option=OFF"
done <<<"$cases"
