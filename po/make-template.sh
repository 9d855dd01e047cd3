#!/usr/bin/env bash
# Writes the message template: every message the program can say, read by
# xgettext from the sources of the X11 backend (the Windows one speaks
# through its string tables).
#
#     po/make-template.sh SOURCE-ROOT VERSION OUTPUT
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 SOURCE-ROOT VERSION OUTPUT" >&2
    exit 2
fi
root="$1" version="$2" output="$3"
cd "$root"
# The file names in the references are the sources' own, relative to the
# root, in a stable order; no creation date, so that an unchanged program
# leaves the template unchanged.
mapfile -t sources < <(find src/platform/x11 -name '*.cpp' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --keyword=Tr --flag=Tr:1:pass-c-format --flag=Formatted:1:c-format \
    --add-comments=Translators: --add-location=file --package-name=koch-snowflake --package-version="$version" \
    --msgid-bugs-address=developers@koch-snowflake.org --copyright-holder="Koch snowflake developers" \
    --output=- "${sources[@]}" | sed -e '1s/.*/# The messages of koch-snowflake./' -e '/^"POT-Creation-Date: /d' >"$output"
