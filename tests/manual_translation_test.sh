#!/usr/bin/env bash
# The Russian manual page against the English one: the same header, the same
# sections and paragraphs in the same order, and every message of the
# program that the English page quotes quoted in Russian as the catalogue
# translates it; neither page hyphenates a name.
#
#     manual_translation_test.sh ENGLISH_PAGE RUSSIAN_PAGE CATALOGUE_PO
set -euo pipefail
english="$1"
russian="$2"
catalogue="$3"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in man:man-db msgcat:gettext; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is not installed (Debian: ${tool#*:})"
done

# The page's structure: its header's section, date and version, then each
# section, paragraph and tagged item as a line of its own (the macro alone:
# the titles are in each page's language).
structure() {
    awk '/^\.TH / { n = split($0, field, "\""); print "TH", $3, $4, field[2]; next }
         /^\.(SH|SS|PP|LP|P|TP|TQ|IP)( |$)/ { print $1 }' "$1"
}
diff <(structure "$english") <(structure "$russian") >/dev/null ||
    fail "the pages' structure differs (English left, Russian right):
$(diff <(structure "$english") <(structure "$russian"))"

# The page as text, each paragraph on one line, spaces collapsed.
rendered() {
    LC_ALL=C.UTF-8 MANWIDTH=10000 MANPAGER=cat man -l "$1" 2>/dev/null | col -b | tr -s ' '
}
english_text="$(rendered "$english")"
russian_text="$(rendered "$russian")"

# The page holds every literal part of the message (what lies around its
# printf conversions): it quotes it.
quotes() {
    local text="$1" message="$2" part
    local -a parts
    mapfile -t parts < <(sed -E 's/%([0-9]+\$)?[sdu]/\n/g' <<<"$message")
    for part in "${parts[@]}"; do
        [ -z "$part" ] || grep -qF -- "$part" <<<"$text" || return 1
    done
}

# Each message and its translation, unescaped, one pair to two lines.
pairs="$(msgcat --no-wrap "$catalogue" | awk '
    function unquoted(line) { sub(/^msg(id|str) "/, "", line); sub(/"$/, "", line); gsub(/\\"/, "\"", line); return line }
    /^msgid "/ { id = unquoted($0) }
    /^msgstr "/ { if (id != "") { print id; print unquoted($0) } }')"
quoted=0
while IFS= read -r message && IFS= read -r translation; do
    quotes "$english_text" "$message" || continue
    quoted=$((quoted + 1))
    quotes "$russian_text" "$translation" || fail "the Russian page does not quote \"$translation\" (\"$message\")"
done <<<"$pairs"

# Every message the English page lists under DIAGNOSTICS is one of the
# catalogue's.
listed="$(awk '/^\.SH / { diagnostics = ($2 == "DIAGNOSTICS") } diagnostics && /^\.T[PQ]/ { n++ } END { print n + 0 }' \
    "$english")"
[ "$quoted" -eq "$listed" ] ||
    fail "the English page lists $listed messages, of which $quoted are the catalogue's"

# groff hyphenates no Russian, so justified lines of the Russian page would
# gape: the page is set flush left, a space between words (two after a
# sentence), whatever the width. The header and footer lines and an item's
# tag are spaced out by design.
for width in 60 80 100; do
    gaps="$(LC_ALL=C.UTF-8 MANWIDTH="$width" MANPAGER=cat man -l "$russian" 2>/dev/null | col -bx |
        sed -e '1d' -e '$d' -e 's/^ *//' -e 's/^[^ ]*   *//' | grep -E '[^.!?:)]  +[^ ]' || true)"
    [ -z "$gaps" ] || fail "the Russian page's lines gape at $width columns (justified?):
$gaps"
done

# No name is broken across lines with a hyphen: a variable, a window
# manager or an X error copied off the page must come out whole. The names
# are the Latin words of the Russian page (a Russian text leaves nothing
# else untranslated); a break at a hyphen the word has (double-buffered) is
# no hyphenation.
words() { tr -s ' ' '\n' | sed -E -e 's/^[(«“]+//' -e 's/[),.;:»”]+$//' -e 's/‐/-/g'; }
names="$(words <<<"$russian_text" | grep '[A-Za-z]' | sort -u)"
for page in "$english" "$russian"; do
    whole="$( (if [ "$page" = "$english" ]; then echo "$english_text"; else echo "$russian_text"; fi) | words | sort -u)"
    for width in 60 80 100; do
        # Each line that ends in a hyphen: its last word and the next line's first.
        breaks="$(LC_ALL=C.UTF-8 MANWIDTH="$width" MANPAGER=cat man -l "$page" 2>/dev/null | col -bx |
            awk 'broken != "" { print broken; print $1; broken = "" } /[^ ](-|‐)$/ { broken = $NF }')"
        while IFS= read -r start && IFS= read -r rest; do
            start="$(words <<<"$start")" rest="$(words <<<"$rest")"
            ! grep -qxF -- "$start$rest" <<<"$whole" || continue
            word="${start%-}$rest"
            ! grep -qxF -- "$word" <<<"$names" ||
                fail "$(basename "$page") hyphenates $word at $width columns (as $start / $rest)"
        done <<<"$breaks"
    done
done
echo "the Russian page follows the English one, $quoted messages quoted in both"
