#!/usr/bin/env bash
# The installer's own texts (its LangStrings): each is given in every
# language the installer has, a button's accelerator is a word's first
# letter, and the English ones spell the noun "licence" as the readme does.
#
#     installer_texts_test.sh INSTALLER_SCRIPT
set -euo pipefail
script="$1"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The languages, as the script inserts them, and each text as
# "NAME LANGUAGE TEXT".
mapfile -t languages < <(sed -n 's/^!insertmacro MUI_LANGUAGE \([A-Za-z]*\).*/\1/p' "$script")
[ ${#languages[@]} -gt 1 ] || fail "no languages found in $script"
# shellcheck disable=SC2016  # ${LANG_...} is the script's, not the shell's
texts="$(sed -n 's/^LangString \([A-Za-z]*\) ${LANG_\([A-Z]*\)} "\(.*\)"$/\1 \2 \3/p' "$script")"
[ -n "$texts" ] || fail "no LangString found in $script"

while read -r name; do
    for language in "${languages[@]}"; do
        count="$(grep -c "^$name ${language^^} " <<<"$texts" || true)"
        [ "$count" -eq 1 ] || fail "$name is given $count times in $language"
    done
done < <(cut -d' ' -f1 <<<"$texts" | sort -u)

# An accelerator (& before a letter; && is a plain ampersand) underlines the
# first letter of a word.
misplaced="$(cut -d' ' -f3- <<<"$texts" | sed 's/&&//g' | grep -E '[^ ]&' || true)"
[ -z "$misplaced" ] || fail "an accelerator inside a word: $misplaced"

# "License" is the verb; the noun, in the program's English, is "licence".
license="$(grep '^[A-Za-z]* ENGLISH ' <<<"$texts" | grep -iE 'license( |s|\.|$)' || true)"
[ -z "$license" ] || fail "\"license\" where the noun is meant: $license"

echo "$(wc -l <<<"$texts") texts, each in ${languages[*]}"
