#!/usr/bin/env bash
# Makes a Wine prefix for the tests and the screenshots: wineboot -i, with
# Wine drawing the windows' frames itself (HKCU\Software\Wine\X11 Driver,
# Decorated=N), so that a window's outer frame is the X window; with Wine's
# own fonts in C:\windows\Fonts; and the display at DPI pixels per inch
# (HKCU\Control Panel\Desktop, LogPixels; 96 unless given). Then waits for
# the prefix's server to end. Runs Wine through harness/wine_tool.sh
# (WINE_ROOT), with the width WINEARCH asks for.
#
# The fonts: Debian's Wine 8 looks for them (Marlett for the caption
# buttons, Tahoma for the caption, the bitmap system fonts) under
# "<its data directory>/../fonts", a path it cannot open, while fonts-wine
# puts them in /usr/share/wine/fonts; without them the caption buttons are
# drawn as the letters "0 1 r" in another font. Wine always reads the fonts
# in C:\windows\Fonts.
#
# Given a finished prefix of the same width at 96 dpi (TEMPLATE, made by
# harness/wine_template.sh), the prefix is a copy of it instead, with only
# the DPI set where it differs: a copy takes a fraction of a second, making
# one several. The copy leaves out the file that names the template's server
# folder ("wineserver", Debian's), so that its own server makes a folder of
# its own, which harness/wine_end.sh removes with it.
# Usage: wine_prefix.sh PREFIX [DPI [TEMPLATE]]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 PREFIX [DPI [TEMPLATE]]" >&2
    exit 2
fi
dpi="${2:-96}"
template="${3:-}"
tool="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/wine_tool.sh"
export WINEPREFIX="$1"
# No display while the prefix is made.
unset DISPLAY WAYLAND_DISPLAY

trap 'echo "$0: \"$BASH_COMMAND\" failed in $WINEPREFIX" >&2' ERR
if [ -n "$template" ]; then
    cp -a "$template" "$WINEPREFIX"
    rm -f "$WINEPREFIX/wineserver"
    [ "$dpi" -eq 96 ] && exit 0
else
    "$tool" wineboot -i
    "$tool" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
    # shellcheck disable=SC1003  # a Windows path ends in a backslash
    "$tool" wine cmd /c 'copy /y Z:\usr\share\wine\fonts\*.* C:\windows\Fonts\' >/dev/null
fi
"$tool" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$tool" timeout 60 wineserver -w
