#!/usr/bin/env bash
# Builds the Debian package with CPack and inspects it with dpkg-deb: its
# name, version and architecture, its contents, and its dependencies.
#
#     package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
arch="$(dpkg --print-architecture)"
deb="$out/koch-snowflake_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = koch-snowflake ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"

expected="./usr/bin/koch-snowflake
./usr/share/applications/koch-snowflake.desktop
./usr/share/icons/hicolor/scalable/apps/koch-snowflake.svg"
observed="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
[ "$observed" = "$expected" ] || fail "package files
  expected: $(echo $expected)
  observed: $(echo $observed)"

# The libraries the program links to, each by its Debian package (GLFW's
# own dependencies bring the GLX side of the GL).
depends="$(field Depends)"
names="$(echo "$depends" | tr ',' '\n' | awk '{print $1}')"
for package in libc6 libstdc++6 libgcc-s1 libglfw3 libx11-6 libopengl0; do
    echo "$names" | grep -qxF "$package" || fail "Depends lacks $package: $depends"
done
echo "package is as expected: $depends"
