#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree:
# exactly the executable, its desktop entry and AppStream metadata, its
# icons, its message catalogues, its manual pages, and its copyright and
# changelog, each sound.
#
#     install_test.sh BUILD_DIR SOURCE_DIR VERSION ICON_CHECK SIZE...
#
# ICON_CHECK is the program that checks one PNG icon; SIZE... the icon
# theme's sizes.
set -euo pipefail
build="$1"
source_dir="$2"
version="$3"
icon_check="$4"
shift 4
sizes=("$@")
prefix="$(mktemp -d)"
locales="$(mktemp -d)"
trap 'rm -rf "$prefix" "$locales"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream man:man-db lexgrog:man-db \
    dpkg-parsechangelog:dpkg-dev localedef:locales; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is not installed (Debian: ${tool#*:})"
done

cmake --install "$build" --prefix "$prefix" >/dev/null

entries=("$prefix"/share/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ] || [ ! -f "${entries[0]}" ]; then
    fail "expected one desktop entry, found: ${entries[*]}"
fi
entry="${entries[0]}"
app_id="$(basename "$entry" .desktop)"
icon_name="$(sed -n 's/^Icon=//p' "$entry")"

expected="bin/koch-snowflake
share/applications/$app_id.desktop
share/doc/koch-snowflake/changelog.gz
share/doc/koch-snowflake/copyright
share/icons/hicolor/scalable/apps/$icon_name.svg
share/locale/ru/LC_MESSAGES/koch-snowflake.mo
share/man/man1/koch-snowflake.1.gz
share/man/ru/man1/koch-snowflake.1.gz
share/metainfo/$app_id.metainfo.xml"
for size in "${sizes[@]}"; do
    expected+=$'\n'"share/icons/hicolor/${size}x$size/apps/$icon_name.png"
done
expected="$(sort <<<"$expected")"
observed="$(cd "$prefix" && find . -type f -printf '%P\n' | sort)"
[ "$observed" = "$expected" ] || fail "installed files
  expected: ${expected//$'\n'/ }
  observed: ${observed//$'\n'/ }"

# The executable: runnable, every library found, no path into the build.
program="$prefix/bin/koch-snowflake"
[ -x "$program" ] || fail "bin/koch-snowflake is not executable"
# Each answer is read whole before it is searched: grep -q on a pipe would
# stop at the first match, and the writer's SIGPIPE, under pipefail, would
# turn a match into a pass.
libraries="$(ldd "$program")"
! grep -q 'not found' <<<"$libraries" || fail "unresolved libraries: $(grep 'not found' <<<"$libraries")"
! readelf -d "$program" | grep -E 'RPATH|RUNPATH' >/dev/null || fail "the installed executable keeps a run path"

# The catalogue, found from the installed executable: in a Russian locale
# (compiled here, so that the machine needs none) and with no display, the
# program says so in Russian.
localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" || fail "localedef cannot compile ru_RU.UTF-8"
said="$(env -u DISPLAY LOCPATH="$locales" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$program" 2>&1)" && status=0 || status=$?
[ "$status" -eq 1 ] || fail "without a display the installed program ended with status $status: $said"
[ "$said" = "koch-snowflake: некуда вывести окно: не задана переменная DISPLAY" ] ||
    fail "in ru_RU.UTF-8 the installed program says: $said"

# The desktop entry: valid, and naming what was installed.
report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
exec_name="$(sed -n 's/^Exec=//p' "$entry")"
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not the installed executable"

# The AppStream metadata: valid to the last pedantic note, alone and with
# the desktop entry beside it, and about this entry and this release.
# --no-net: the screenshot and home page are not fetched. The developer is
# named in AppStream 1.0's form, <developer id><name>, which AppStream 0.16
# (Debian 12) does not know yet and notes as an unknown tag: that one note is
# the only one let through, and only from a version before 1.0.
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
appstream_version="$(appstreamcli --version | sed -n 's/^AppStream version: //p')"
unknown_to_this_version='^$'
dpkg --compare-versions "$appstream_version" lt 1.0 && unknown_to_this_version='^I: [^ ]+: unknown-tag developer$'
for validation in "validate --pedantic --no-net $metainfo" "validate-tree --pedantic --no-net $prefix"; do
    read -ra arguments <<<"$validation"
    report="$(appstreamcli "${arguments[@]}" 2>&1)" || fail "appstreamcli $validation: $report"
    ! grep -E '^[EWIP]: ' <<<"$report" | grep -qvE "$unknown_to_this_version" ||
        fail "appstreamcli $appstream_version $validation: $report"
done
grep -qF "<id>$app_id</id>" "$metainfo" || fail "the metadata's id is not the desktop entry's $app_id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $app_id.desktop"
latest="$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)"
[ "$latest" = "$version" ] || fail "the metadata's latest release is $latest, not $version"

# The icons: the scalable one, one frame's line strips, 5,119 vertices in
# 2,047 strips, so 3,072 segments, on the cleared background; and each PNG
# at its size, showing the flake.
icon="$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg"
head -c 4 "$icon" | grep -q '<svg' || fail "the icon does not start as an SVG"
tail -n 1 "$icon" | grep -q '</svg>' || fail "the icon is not a complete SVG"
segments="$(grep -c '<line ' "$icon")"
[ "$segments" -eq 3072 ] || fail "the icon has $segments line segments, expected 3072"
[ "$(grep -c '<rect ' "$icon")" -eq 1 ] || fail "the icon should have one background"
for size in "${sizes[@]}"; do
    "$icon_check" "$size" "$prefix/share/icons/hicolor/${size}x$size/apps/$icon_name.png" ||
        fail "the ${size}x$size icon does not show the flake"
done

# The manual pages, English and Russian: compressed, and rendered without a
# warning by man in the locales their readers have (a plain one for the
# English, KOI8-R for the Russian too), each with a NAME line that lexgrog
# reads for whatis and apropos.
localedef -i ru_RU -f KOI8-R "$locales/ru_RU.KOI8-R" || fail "localedef cannot compile ru_RU.KOI8-R"
for manual in "man1:C C.UTF-8" "ru/man1:C.UTF-8 ru_RU.UTF-8 ru_RU.KOI8-R"; do
    page="$prefix/share/man/${manual%%:*}/koch-snowflake.1.gz"
    gzip -t "$page" || fail "the manual page ${manual%%:*} is not sound gzip"
    for locale in ${manual#*:}; do
        warnings="$(LOCPATH="$locales" LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" ||
            fail "man -l ${manual%%:*} in $locale failed: $warnings"
        [ -z "$warnings" ] || fail "man -l ${manual%%:*} in $locale warns: $warnings"
    done
    whatis="$(lexgrog "$page")" || fail "lexgrog reads no NAME section in ${manual%%:*}: $whatis"
    grep -qF ': "koch-snowflake - ' <<<"$whatis" || fail "lexgrog: $whatis"
done

# The copyright: Debian's machine-readable form, with the LICENSE's terms
# word for word.
copyright="$prefix/share/doc/koch-snowflake/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright is not in the machine-readable format: $(head -n 1 "$copyright")"
grep -qx 'Files: \*' "$copyright" || fail "the copyright has no Files: * paragraph"
terms="$(sed -n '/^License: Expat$/,/^$/p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')"
licence_terms="$(sed -n '/^Permission/,$p' "$source_dir/LICENSE")"
if [ -z "$terms" ] || [ "$terms" != "$licence_terms" ]; then
    fail "the copyright's Expat terms are not the LICENSE's:
$(diff <(echo "$licence_terms") <(echo "$terms"))"
fi
notice="$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")"
grep -qxF "Copyright: $notice" "$copyright" || fail "the copyright does not say the LICENSE's notice, $notice"

# The changelog: compressed, in Debian's format, its latest entry this version.
changelog="$prefix/share/doc/koch-snowflake/changelog.gz"
gzip -t "$changelog" || fail "the changelog is not sound gzip"
entry_version="$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)" || fail "the changelog does not parse"
[ "$entry_version" = "$version" ] || fail "the changelog's latest entry is $entry_version, not $version"
echo "installed tree is as expected"
