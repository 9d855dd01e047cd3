#!/usr/bin/env bash
# Each clang-tidy configuration names the checks it enables one by one: a
# pattern such as bugprone-* would take in whatever checks a newer
# clang-tidy adds under it. A pattern may only turn checks off.
#
#     named_checks_test.sh CONFIG...
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
[ $# -gt 0 ] || fail "no configuration named"
for config in "$@"; do
    [ -f "$config" ] || fail "$config does not exist"
    # The Checks value: on its own line, or folded over the indented lines
    # after "Checks: >".
    checks="$(awk '
        /^Checks:/ { sub(/^Checks:[[:space:]]*/, ""); if ($0 != ">" && $0 != "|") print; folded = ($0 == ">" || $0 == "|"); next }
        folded && /^[[:space:]]/ { print; next }
        { folded = 0 }' "$config" | tr -d " \t\n'\"")"
    [ -n "$checks" ] || fail "$config names no checks"
    IFS=, read -ra names <<<"$checks"
    for name in "${names[@]}"; do
        [ -n "$name" ] || continue
        case "$name" in
        -*) ;;
        *'*'*) fail "$config enables the checks by the pattern $name: name each instead" ;;
        esac
    done
    echo "$config: ${#names[@]} entries, no pattern that enables"
done
