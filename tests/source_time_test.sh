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

# The working tree's files (the changes not committed too), as a tar stream.
working_tree() {
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | tar -c --null --ignore-failed-read -T - 2>/dev/null)
}

# Makes a tree at the folder given, the way named.
make_tree() {
    local how="$1" to="$2"
    case "$how" in
    checkout)
        git clone --quiet --shared "$source_dir" "$to"
        working_tree | tar -x -C "$to"
        ;;
    archive)
        mkdir -p "$to"
        git -C "$source_dir" archive --format=tar HEAD | tar -x -C "$to"
        working_tree | tar -x -C "$to" --exclude=cmake/source_commit.txt
        ;;
    copy)
        mkdir -p "$to"
        working_tree | tar -x -C "$to"
        ;;
    esac
}

# A repository of its own with a commit and a change not committed, the
# tree of the case made inside it.
outer_repository() {
    local outer="$1"
    git init --quiet "$outer"
    echo "an outer file" >"$outer/outer.txt"
    git -C "$outer" add outer.txt
    git -C "$outer" -c user.name=outer -c user.email=outer@example.org commit --quiet -m outer
    echo "changed" >"$outer/outer.txt"
}

# case | tree | inside another repository | owner | configure options | SOURCE_DATE_EPOCH |
# commit expected | time expected | warning expected (a part of it, or - for none)
cases="checkout|checkout|no|self||||$commit|$epoch|-
archive|archive|no|self||||$commit|$epoch|-
archive_in_repository|archive|yes|self||||$commit|$epoch|-
copy|copy|no|self||||-|$fallback|the fallback
copy_in_repository|copy|yes|self||||-|$fallback|the fallback
copy_with_epoch|copy|no|self||1234567890||-|1234567890|-
checkout_git_hidden|checkout|no|self|-DCMAKE_DISABLE_FIND_PACKAGE_Git=ON|||-|$fallback|git is not found
checkout_of_another_user|checkout|no|other||||-|$fallback|git cannot read"

count=0
while IFS='|' read -r name how inside owner options given_epoch _ want_commit want_epoch want_warning; do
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
    # shellcheck disable=SC2086 # the options split as words
    env -u SOURCE_DATE_EPOCH ${given_epoch:+SOURCE_DATE_EPOCH=$given_epoch} \
        cmake -S "$tree" -B "$place/build" -DBUILD_TESTING=OFF -DKOCH_SNOWFLAKE_SCREENSHOT=OFF \
        -DKOCH_SNOWFLAKE_BENCHMARK=OFF -DKOCH_SNOWFLAKE_TRANSLATIONS=OFF $options \
        >"$place/out.log" 2>"$place/err.log" || fail "$name: configuring failed:
$(tail -n 20 "$place/err.log")"
    found() { sed -n "s/^$1=//p" "$place/build/source.txt"; }
    [ "$(found commit)" = "${want_commit#-}" ] || fail "$name: the commit found is '$(found commit)', not '${want_commit#-}'"
    [ "$(found source_date_epoch)" = "$want_epoch" ] ||
        fail "$name: the build's time is '$(found source_date_epoch)', not $want_epoch"
    warnings="$(tr -s ' \n' '  ' <"$place/err.log")"
    if [ "$want_warning" = - ]; then
        [[ "$warnings" != *"CMake Warning"* ]] || fail "$name: configuring warned:
$(cat "$place/err.log")"
    else
        [[ "$warnings" == *"CMake Warning"*"$want_warning"* ]] || fail "$name: configuring did not warn of $want_warning:
$(cat "$place/err.log")"
    fi
    echo "ok: $name"
    count=$((count + 1))
done <<<"$cases"
echo "$count cases as expected"
