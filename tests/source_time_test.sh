#!/usr/bin/env bash
# Configures copies of the source tree made the ways a builder gets one (a
# checkout, a git archive, a plain copy, each alone or inside another
# repository; git hidden; a checkout of another user) and checks the commit
# and the build's time configuring finds, and that where it can only take
# the fallback time it warns. The expected commit and time are git's own.
#
#     source_time_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(realpath "$1")"
# shellcheck source-path=SCRIPTDIR source=source_trees.sh
source "$(dirname "${BASH_SOURCE[0]}")/source_trees.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

fail() { echo "FAIL: $*" >&2; exit 1; }

if ! command -v git >/dev/null; then
    echo "git is not installed: nothing to compare the commit with"
    exit 77
fi
if ! git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null | grep -qxF "$source_dir"; then
    echo "$source_dir is no git checkout: nothing to compare the commit with"
    exit 77
fi
commit="$(git -C "$source_dir" rev-parse HEAD)"
epoch="$(git -C "$source_dir" log -1 --format=%ct)"
fallback="$(sed -n 's/^set(KOCH_SNOWFLAKE_FALLBACK_EPOCH \([0-9]*\)).*/\1/p' "$source_dir/cmake/reproducible.cmake")"
[ -n "$fallback" ] || fail "no fallback time in cmake/reproducible.cmake"

# case | tree | inside another repository | owner | configure options | SOURCE_DATE_EPOCH |
# commit expected | time expected, or "fails" where configuring must stop | where the time is from
# (source.txt's source_date_epoch_from) | every warning expected (a part of each, ";" between), or
# for a failure the error's part, or - for none
cases="checkout|checkout|no|self|||$commit|$epoch|commit|-
archive|archive|no|self|||$commit|$epoch|commit|-
archive_in_repository|archive|yes|self|||$commit|$epoch|commit|-
copy|copy|no|self|||-|$fallback|fallback|the fallback
copy_in_repository|copy|yes|self|||-|$fallback|fallback|the fallback
copy_with_epoch|copy|no|self||1234567890|-|1234567890|environment|-
checkout_with_epoch|checkout|no|self||1234567890|$commit|1234567890|environment|-
archive_with_epoch|archive|no|self||1234567890|$commit|1234567890|environment|-
checkout_with_epoch_not_a_number|checkout|no|self||1234abc|-|fails|-|SOURCE_DATE_EPOCH is '1234abc', not a count of seconds
checkout_git_hidden|checkout|no|self|-DCMAKE_DISABLE_FIND_PACKAGE_Git=ON||-|$fallback|fallback|git is not found;the fallback
checkout_of_another_user|checkout|no|other|||-|$fallback|fallback|git cannot read;the fallback"

count=0
while IFS='|' read -r name how inside owner options given_epoch want_commit want_epoch want_from want_warnings; do
    if [ "$owner" = other ] && [ "$(id -u)" -ne 0 ]; then
        echo "skipped: $name (takes root, to give the tree another owner)"
        continue
    fi
    place="$scratch/$name"
    tree="$place/tree"
    mkdir -p "$place"
    [ "$inside" = yes ] && outer_repository "$place"
    make_tree "$how" "$tree"
    [ "$owner" = other ] && chown -R 4242:4242 "$tree"
    configured=yes
    # shellcheck disable=SC2086 # the options split as words
    env -u SOURCE_DATE_EPOCH ${given_epoch:+SOURCE_DATE_EPOCH=$given_epoch} \
        cmake -S "$tree" -B "$place/build" -DBUILD_TESTING=OFF -DKOCH_SNOWFLAKE_SCREENSHOT=OFF \
        -DKOCH_SNOWFLAKE_BENCHMARK=OFF -DKOCH_SNOWFLAKE_TRANSLATIONS=OFF $options \
        >"$place/out.log" 2>"$place/err.log" || configured=""
    messages="$(tr -s ' \n' '  ' <"$place/err.log")"
    if [ "$want_epoch" = fails ]; then
        [ -z "$configured" ] || fail "$name: configuring went on, with the time $(sed -n 's/^source_date_epoch=//p' "$place/build/source.txt")"
        [[ "$messages" == *"CMake Error"*"$want_warnings"* ]] || fail "$name: configuring did not stop with \"$want_warnings\":
$(cat "$place/err.log")"
        echo "ok: $name"
        count=$((count + 1))
        continue
    fi
    [ -n "$configured" ] || fail "$name: configuring failed:
$(tail -n 20 "$place/err.log")"
    found() { sed -n "s/^$1=//p" "$place/build/source.txt"; }
    [ "$(found commit)" = "${want_commit#-}" ] || fail "$name: the commit found is '$(found commit)', not '${want_commit#-}'"
    [ "$(found source_date_epoch)" = "$want_epoch" ] ||
        fail "$name: the build's time is '$(found source_date_epoch)', not $want_epoch"
    [ "$(found source_date_epoch_from)" = "$want_from" ] ||
        fail "$name: the build's time is taken as the $(found source_date_epoch_from)'s, not the $want_from's"
    # Each warning expected, in order, and no other.
    warned="$(grep -c '^CMake Warning' "$place/err.log" || true)"
    expected=()
    [ "$want_warnings" = - ] || IFS=';' read -r -a expected <<<"$want_warnings"
    [ "$warned" -eq ${#expected[@]} ] || fail "$name: configuring gave $warned warnings, not ${#expected[@]}:
$(cat "$place/err.log")"
    pattern="*"
    for warning in "${expected[@]}"; do
        pattern+="CMake Warning*$warning*"
    done
    # shellcheck disable=SC2053 # the warnings' parts as a pattern
    [[ "$messages" == $pattern ]] || fail "$name: configuring did not warn of ${want_warnings//;/, then }:
$(cat "$place/err.log")"
    echo "ok: $name"
    count=$((count + 1))
done <<<"$cases"
echo "$count cases as expected"
