#!/usr/bin/env bash
# Makes the finished Wine prefix at 96 dpi, in English, that the tests of
# one width copy for each prefix of theirs (harness/wine_prefix.sh's
# TEMPLATE), anew: a run of the tests never takes one a run before it made,
# with another Wine perhaps. Its server ended, the folder Debian's Wine made
# for the server's socket is removed with the file that names it, as
# harness/wine_end.sh does for a prefix it removes. Runs Wine as
# harness/wine_tool.sh does, with the width WINEARCH asks for.
# Usage: wine_template.sh TEMPLATE
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 TEMPLATE" >&2
    exit 2
fi
template="$1"
here="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")"
rm -rf "$template"
mkdir -p "$(dirname "$template")"
"$here/wine_prefix.sh" "$template" 96
server="$(cat "$template/wineserver" 2>/dev/null || true)"
case "$server" in
wine-??????) rm -rf "${TMPDIR:-/tmp}/$server" ;;
esac
rm -f "$template/wineserver"
