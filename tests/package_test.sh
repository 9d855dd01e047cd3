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
  expected: ${expected//$'\n'/ }
  observed: ${observed//$'\n'/ }"

# Each library the program links to, by the package that ships it here
# (libglx0 brings Mesa's GLX with it).
depends="$(field Depends)"
names="$(echo "$depends" | tr ',' '\n' | awk '{print $1}')"
for library in $(readelf -d "$build/koch-snowflake" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    # Where the loader finds it, under either spelling of the merged /usr.
    path="$(ldd "$build/koch-snowflake" | awk -v l="$library" '$1 == l {print $3}')"
    package=""
    for candidate in "$path" "/usr$path" "${path#/usr}"; do
        package="$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1)" && [ -n "$package" ] && break
    done
    [ -n "$package" ] || fail "no installed package ships $library"
    echo "$names" | grep -qxF "$package" || fail "Depends lacks $package (for $library): $depends"
done
echo "package is as expected: $depends"
