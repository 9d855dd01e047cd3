#!/usr/bin/env bash
# The ZIP as a Windows user unpacks it: one folder holding the executable,
# README.txt, its Russian README.ru.txt and LICENSE.txt, the texts being the
# project's own with every line ended by CRLF, as Notepad and every Windows
# editor expect, and the Russian one marked as UTF-8 by its byte order mark.
# Usage: zip_test.sh CPACK BUILD_DIRECTORY SOURCE_DIRECTORY
set -euo pipefail
cpack="$1"
build="$2"
source="$3"

out="$(mktemp -d "${TMPDIR:-/tmp}/koch-snowflake-zip.XXXXXX")"
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G ZIP -B "$out" >/dev/null)
zips=("$out"/*.zip)
if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
    echo "FAIL: cpack made no single ZIP in $out" >&2
    exit 1
fi
mkdir "$out/unpacked"
(cd "$out/unpacked" && cmake -E tar xf "${zips[0]}")

status=0
folder="$out/unpacked/$(basename "${zips[0]}" .zip)"
listing="$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')"
if [ "$listing" != "./LICENSE.txt ./README.ru.txt ./README.txt ./koch-snowflake.exe " ]; then
    echo "FAIL: the ZIP holds $(cd "$out/unpacked" && find . -mindepth 1 | sort | tr '\n' ' ')" >&2
    status=1
fi
# Each text is its source with a carriage return before every line feed.
for text in LICENSE.txt:LICENSE README.txt:data/README-windows.txt README.ru.txt:data/README-windows.ru.txt; do
    packed="$folder/${text%%:*}"
    original="$source/${text#*:}"
    if ! cmp -s "$packed" <(sed 's/$/\r/' "$original"); then
        echo "FAIL: ${text%%:*} is not $original with CRLF line endings" >&2
        status=1
    fi
    if LC_ALL=C grep -q -v $'\r$' "$packed"; then
        echo "FAIL: ${text%%:*} has a line not ended by CRLF" >&2
        status=1
    fi
done
if [ "$(head -c 3 "$folder/README.ru.txt" | od -An -tx1 | tr -d ' ')" != efbbbf ]; then
    echo "FAIL: README.ru.txt does not start with UTF-8's byte order mark" >&2
    status=1
fi
exit $status
