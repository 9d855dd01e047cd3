#!/usr/bin/env bash
# Runs a Windows executable under Wine, in a Wine prefix of its own made in a
# temporary directory, and exits with its status. The prefix's Wine server
# outlives the program and holds on to its stdout and stderr, so these go to
# files that are shown once the server has been waited for; the server is
# then ended and the prefix removed. No other prefix is touched. Wine runs as
# harness/wine_tool.sh runs it: in WINE_ROOT's root where that is set.
# Usage: wine_run.sh EXECUTABLE [ARGUMENT...]
set -uo pipefail
tool="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/wine_tool.sh"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/koch-snowflake-wine.XXXXXX")"
export WINEPREFIX="$prefix/prefix"
# No display: the programs run this way are console programs.
unset DISPLAY WAYLAND_DISPLAY

# Ends the prefix's server and removes the prefix, however the run ended.
# shellcheck disable=SC2317,SC2329  # run by the EXIT trap
cleanup() {
    bash "$(dirname "$tool")/wine_end.sh" "$prefix/prefix" "$prefix"
}
trap cleanup EXIT

"$tool" wine "$@" >"$prefix/stdout" 2>"$prefix/stderr"
status=$?
"$tool" timeout 60 wineserver -w
cat "$prefix/stdout"
cat "$prefix/stderr" >&2
exit $status
