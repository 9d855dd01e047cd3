#!/usr/bin/env bash
# Runs a Wine tool (wine, wineboot, wineserver, ...) as the tests run Wine:
# on this machine, or, where WINE_ROOT names a Debian root that holds Wine
# (the one scripts/common.sh makes for Wine's 32-bit half), in that root.
# With Wine's own messages off; no Mono or Gecko installers; no
# winemenubuilder, which would copy the Start menu's shortcuts into the
# desktop's menus in the home folder (WINEDLLOVERRIDES given by the caller
# is added to these); and in a UTF-8 locale, as on any
# current desktop, whatever the caller has (Wine writes a window's WM_NAME in
# the locale's encoding): C.UTF-8, or the one WINE_LANG names (found where
# LOCPATH says, if the caller made it there), from which Wine takes the
# user's language. The tool keeps this script's process id.
# Usage: wine_tool.sh TOOL [ARGUMENT...]
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export LANG="${WINE_LANG:-C.UTF-8}"
unset LC_ALL
if [ -n "${WINE_ROOT:-}" ]; then
    exec "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/wine_root.sh" "$WINE_ROOT" "$@"
fi
exec "$@"
