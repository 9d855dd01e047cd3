#!/usr/bin/env bash
# The installer shows the program's own icon: its icon group holds the same
# images, size for size, as the program's .ico.
# Usage: installer_icon_test.sh INSTALLER ICON
set -euo pipefail
installer="$1"
icon="$2"

out="$(mktemp -d "${TMPDIR:-/tmp}/koch-snowflake-icon.XXXXXX")"
trap 'rm -rf "$out"' EXIT
mkdir "$out/installer" "$out/program"
wrestool -x -t 14 "$installer" -o "$out/installer.ico"
icotool -x -o "$out/installer" "$out/installer.ico"
icotool -x -o "$out/program" "$icon"

status=0
# icotool names each image NAME_INDEX_WxHxDEPTH.png.
images() { find "$1" -name '*.png' -printf '%f\n' | sed 's/^[^_]*_//' | sort; }
if [ "$(images "$out/installer")" != "$(images "$out/program")" ]; then
    echo "FAIL: the installer's icon has the images $(images "$out/installer" | tr '\n' ' '), the program's" \
        "$(images "$out/program" | tr '\n' ' ')" >&2
    exit 1
fi
for image in "$out"/program/*.png; do
    suffix="${image##*/}"
    suffix="${suffix#*_}"
    if ! cmp -s "$image" "$out"/installer/*_"$suffix"; then
        echo "FAIL: the installer's $suffix differs from the program's" >&2
        status=1
    fi
done
exit $status
