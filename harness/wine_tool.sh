#!/usr/bin/env bash
# Runs a Wine tool (wine, wineboot, wineserver, ...) as the tests run Wine:
# on this machine, or, where WINE_ROOT names a Debian root that holds Wine
# (the one scripts/common.sh makes for Wine's 32-bit half), in that root.
# The tool keeps this script's process id.
# Usage: wine_tool.sh TOOL [ARGUMENT...]
set -euo pipefail
if [ -n "${WINE_ROOT:-}" ]; then
    exec "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/wine_root.sh" "$WINE_ROOT" "$@"
fi
exec "$@"
