#!/usr/bin/env bash
# Builds the release artefacts (scripts/release) twice from copies of the
# source tree at two different paths, under different umasks, time zones and
# locales, one with SOURCE_DATE_EPOCH unset and one with it set to the last
# commit's time, and checks that the two give the same files, byte for byte;
# where one differs, says which and where (with diffoscope where installed).
# Then checks that the Debian package's members carry the build's time.
#
#     reproducible_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(realpath "$1")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Copies the source tree to the folder given: the files git tracks or would,
# as they are in the working tree, in a clone that knows the last commit; outside
# git, the tree without its build folders.
copy_sources() {
    local to="$1"
    if git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null | grep -qxF "$source_dir"; then
        git clone --quiet --shared "$source_dir" "$to"
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | tar -c --null --ignore-failed-read -T - 2>/dev/null) |
            tar -x -m -C "$to"
    else
        mkdir -p "$to"
        tar -c -C "$source_dir" --exclude='./build' --exclude='./build-*' . | tar -x -m -C "$to"
    fi
}

# Builds the artefacts from the copy given into its build-dist/, under the
# umask, time zone and locale given, with any further variables.
release() {
    local copy="$1" mask="$2" zone="$3" locale="$4"
    shift 4
    (umask "$mask" && env -u SOURCE_DATE_EPOCH TZ="$zone" LC_ALL="$locale" "$@" \
        "$copy/scripts/release" "$copy/build-dist" >"$copy.log" 2>&1) || fail "the release in $copy failed:
$(tail -n 30 "$copy.log")"
    echo "$copy/build-dist"/koch-snowflake-*/
}

# Says how the two files given differ: diffoscope's report, or the first
# differing bytes and, for archives, which members differ.
explain() {
    local first="$1" second="$2"
    if command -v diffoscope >/dev/null; then
        diffoscope --text - "$first" "$second" 2>&1 | head -n 80 || true
        return
    fi
    cmp -l "$first" "$second" | head -n 5 || true
    case "$first" in
    *.deb) diff <(ar tv "$first") <(ar tv "$second") || true ;;
    esac
    local unpacked="$scratch/unpacked"
    rm -rf "$unpacked"
    for side in first second; do
        mkdir -p "$unpacked/$side"
        case "$first" in
        *.deb) (cd "$unpacked/$side" && ar x "${!side}" && mkdir data control &&
            tar -xf data.tar.* -C data && tar -xf control.tar.* -C control) ;;
        *.zip) (cd "$unpacked/$side" && cmake -E tar xf "${!side}") ;;
        *) return ;;
        esac
    done
    diff -rq "$unpacked/first" "$unpacked/second" || true
}

epoch=""
if git -C "$source_dir" rev-parse >/dev/null 2>&1; then
    epoch="$(git -C "$source_dir" log -1 --format=%ct)"
fi
copy_sources "$scratch/a"
copy_sources "$scratch/second/copy-with-a-longer-path"
first="$(release "$scratch/a" 022 UTC C.UTF-8)"
second="$(release "$scratch/second/copy-with-a-longer-path" 002 JST-9 C ${epoch:+SOURCE_DATE_EPOCH=$epoch})"

listing() { (cd "$1" && find . -type f | LC_ALL=C sort); }
[ "$(listing "$first")" = "$(listing "$second")" ] || fail "the two releases hold different files:
$(diff <(listing "$first") <(listing "$second"))"
[ -s "$first/SHA256SUMS" ] || fail "no SHA256SUMS in $first"
(cd "$first" && sha256sum --quiet -c SHA256SUMS) || fail "the first release's files are not those SHA256SUMS names"
status=0
while read -r file; do
    if cmp -s "$first/$file" "$second/$file"; then
        echo "same bytes: $file"
    else
        echo "FAIL: $file differs between the two builds:" >&2
        explain "$first/$file" "$second/$file" >&2
        status=1
    fi
done < <(listing "$first")
[ $status -eq 0 ] || exit 1

# Every member of the Debian package, and the package's own members, carry
# the last commit's time (or the fallback outside git), never the clock.
deb=("$first"/*.deb)
[ -n "$epoch" ] || epoch="$(sed -n 's/^set(KOCH_SNOWFLAKE_FALLBACK_EPOCH \([0-9]*\)).*/\1/p' "$source_dir/cmake/reproducible.cmake")"
stamp="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')"
times="$(dpkg-deb --fsys-tarfile "${deb[0]}" | TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)"
[ "$times" = "$stamp" ] || fail "the package's files are not all of $stamp: $times"
# The ar index: 60-byte headers, the time at 16 and the size at 48.
size="$(stat -c %s "${deb[0]}")"
offset=8
while [ "$offset" -lt "$size" ]; do
    header="$(head -c $((offset + 60)) "${deb[0]}" | tail -c 60)"
    read -r name member_time <<<"${header:0:16} ${header:16:12}"
    [ "$member_time" = "$epoch" ] || fail "the package's member $name is of $member_time, not $epoch"
    member_size="$(tr -d ' ' <<<"${header:48:10}")"
    offset=$((offset + 60 + member_size + member_size % 2))
done
echo "the two builds are the same, byte for byte; the package's files are of $stamp"
