#!/usr/bin/env bash
# Ends a Wine prefix's server and waits for it, then removes the prefix (or
# the folder given, which holds it) and the folder Debian's Wine made for
# the server's socket in the temporary directory: the prefix's file
# "wineserver" names it, and Wine leaves it behind. Runs Wine as
# harness/wine_tool.sh does.
# Usage: wine_end.sh PREFIX [FOLDER]
set -uo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 PREFIX [FOLDER]" >&2
    exit 2
fi
prefix="$1"
tool="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/wine_tool.sh"
export WINEPREFIX="$prefix"
timeout 30 "$tool" wineserver -k 2>/dev/null
timeout 30 "$tool" wineserver -w 2>/dev/null
server="$(cat "$prefix/wineserver" 2>/dev/null)"
case "$server" in
wine-??????) rm -rf "${TMPDIR:-/tmp}/$server" ;;
esac
rm -rf "${2:-$prefix}"
