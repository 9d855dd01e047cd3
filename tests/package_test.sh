#!/usr/bin/env bash
# Builds the Debian package with CPack and inspects it with dpkg-deb: its
# name, version and architecture, its contents (those of the installed tree),
# its dependencies, and its control fields; then has lintian check it
# as Debian checks its own packages, every tag down to the pedantic and
# experimental ones.
#
#     package_test.sh BUILD_DIR VERSION [TAG,...] [ARCHITECTURE]
#
# TAG,...: lintian tags this build is known to draw for want of what lintian
# can see, left out of its report. ARCHITECTURE: the Debian architecture a
# cross build is for; the machine's by default.
set -euo pipefail
build="$1"
version="$2"
suppressed=()
[ -z "${3:-}" ] || suppressed=(--suppress-tags "$3")
out="$(mktemp -d)"
installed="$(mktemp -d)"
trap 'rm -rf "$out" "$installed"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb:dpkg lintian:lintian; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is not installed (Debian: ${tool#*:})"
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
arch="${4:-$(dpkg --print-architecture)}"
deb="$out/koch-snowflake_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = koch-snowflake ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"

# What the package holds is what `cmake --install` puts under /usr.
cmake --install "$build" --prefix "$installed/usr" --strip >/dev/null
expected="$(cd "$installed" && find . -type f | sort)"
observed="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
[ "$observed" = "$expected" ] || fail "package files
  expected: ${expected//$'\n'/ }
  observed: ${observed//$'\n'/ }"

# Each library the program links to, by the package of the package's
# architecture that ships it here (libglx0 brings Mesa's GLX with it): in
# that architecture's library directory, under either spelling of the
# merged /usr. (ldd would ask the machine's loader, which cannot load a
# program built for another architecture.)
depends="$(field Depends)"
names="$(echo "$depends" | tr ',' '\n' | awk '{print $1}')"
multiarch="$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2>/dev/null)"
for library in $(readelf -d "$build/koch-snowflake" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    package=""
    for candidate in "/usr/lib/$multiarch/$library" "/lib/$multiarch/$library"; do
        package="$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1)" && [ -n "$package" ] && break
    done
    [ -n "$package" ] || fail "no installed package ships $library"
    echo "$names" | grep -qxF "$package" || fail "Depends lacks $package (for $library): $depends"
done

# The long description: a few lines, none of them wider than 80 columns.
description="$(field Description | tail -n +2)"
lines="$(grep -c . <<<"$description")"
[ "$lines" -ge 2 ] || fail "the long description has $lines line(s)"
! grep -qE '^.{81,}' <<<"$description" || fail "the long description has lines over 80 columns:
$(grep -E '^.{81,}' <<<"$description")"

# lintian: no tag at all. As root it says so on a line of its own.
report="$(lintian --pedantic --display-info --display-experimental "${suppressed[@]}" "$deb" 2>&1 |
    grep -vx 'running with root privileges is not recommended!' || true)"
[ -z "$report" ] || fail "lintian:
$report"
echo "package is as expected: $depends"
