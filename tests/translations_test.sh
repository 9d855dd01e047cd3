#!/usr/bin/env bash
# The message template and the catalogues: the template in po/ is the one
# the sources make now, and each language's catalogue translates every one
# of its messages, with no entry left fuzzy and every printf conversion
# kept.
#
#     translations_test.sh SOURCE_DIR VERSION LANGUAGE...
set -euo pipefail
source_dir="$1"
version="$2"
shift 2
languages=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in xgettext msgcmp msgfmt; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (Debian: gettext)"
done
[ ${#languages[@]} -gt 0 ] || fail "no languages named"

template="$source_dir/po/koch-snowflake.pot"
bash "$source_dir/po/make-template.sh" "$source_dir" "$version" "$work/now.pot"
# The template itself, byte for byte: the same messages, in the sources'
# order, with the same references, comments and flags.
diff -u "$template" "$work/now.pot" >"$work/report" ||
    fail "po/koch-snowflake.pot is not the template the sources make now (build koch-snowflake-pot): $(cat "$work/report")"

for language in "${languages[@]}"; do
    po="$source_dir/po/$language.po"
    msgfmt --check -o /dev/null "$po" 2>"$work/report" || fail "$language.po: $(cat "$work/report")"
    msgcmp "$po" "$template" 2>"$work/report" || fail "$language.po does not translate every message: $(cat "$work/report")"
    ! grep -q '^#, .*fuzzy' "$po" || fail "$language.po has fuzzy entries"
done
echo "the template is the sources' and ${languages[*]} translate all of it"
