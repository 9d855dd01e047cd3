#!/usr/bin/env bash
# Configures the sources in scratch folders with one package hidden from
# CMake at a time, and checks that configuring stops with the Debian package
# that brings it and the option that builds without it, and that this option
# then configures.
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
PNG|libpng-dev|KOCH_SNOWFLAKE_SCREENSHOT|-DBUILD_TESTING=OFF -DKOCH_SNOWFLAKE_SCREENSHOT=ON"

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
