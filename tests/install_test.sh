#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree:
# exactly the executable, its desktop entry and its icon, each sound.
#
#     install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/koch-snowflake
share/applications/koch-snowflake.desktop
share/icons/hicolor/scalable/apps/koch-snowflake.svg"
observed="$(cd "$prefix" && find . -type f -printf '%P\n' | sort)"
[ "$observed" = "$expected" ] || fail "installed files
  expected: ${expected//$'\n'/ }
  observed: ${observed//$'\n'/ }"

# The executable: runnable, every library found, no path into the build.
program="$prefix/bin/koch-snowflake"
[ -x "$program" ] || fail "bin/koch-snowflake is not executable"
! ldd "$program" | grep -q 'not found' || fail "unresolved libraries: $(ldd "$program" | grep 'not found')"
! readelf -d "$program" | grep -qE 'RPATH|RUNPATH' || fail "the installed executable keeps a run path"

# The desktop entry: valid, and naming what was installed.
entry="$prefix/share/applications/koch-snowflake.desktop"
report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
exec_name="$(sed -n 's/^Exec=//p' "$entry")"
icon_name="$(sed -n 's/^Icon=//p' "$entry")"
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not the installed executable"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name names no installed icon"

# The icon: one frame's line strips, 5,119 vertices in 2,047 strips, so
# 3,072 segments, on the cleared background.
icon="$prefix/share/icons/hicolor/scalable/apps/koch-snowflake.svg"
head -c 4 "$icon" | grep -q '<svg' || fail "the icon does not start as an SVG"
tail -n 1 "$icon" | grep -q '</svg>' || fail "the icon is not a complete SVG"
segments="$(grep -c '<line ' "$icon")"
[ "$segments" -eq 3072 ] || fail "the icon has $segments line segments, expected 3072"
[ "$(grep -c '<rect ' "$icon")" -eq 1 ] || fail "the icon should have one background"
echo "installed tree is as expected"
