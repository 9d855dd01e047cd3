#!/usr/bin/env bash
# Builds the release artefacts (scripts/release) twice, as two builders
# would, and checks that the two give the same files, byte for byte; where
# one differs, says which and where (with diffoscope where installed).
#
# The first builds a checkout (a clone that knows the last commit, with the
# working tree's changes) into its own build-dist/, as the user running the
# test, under umask 022, TZ=UTC and LC_ALL=C, with SOURCE_DATE_EPOCH unset.
# The second builds the tree `git archive` makes of the last commit (with the
# same changes) at a longer path into a folder outside it, as another user
# (when the test runs as root), under umask 077, TZ=JST-9 and
# LC_ALL=ru_RU.UTF-8, with a system header one line longer (as a security
# update may make it): its line numbers change only debug information, which
# no artefact carries.
#
# Then checks that there is a Debian package of each architecture, that
# every package's members carry the build's time, and that the build record
# names the commit and that time.
#
#     reproducible_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(realpath "$1")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

fail() { echo "FAIL: $*" >&2; exit 1; }

in_git=""
if git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null | grep -qxF "$source_dir"; then
    in_git=yes
fi

# The files git tracks or would, as they are in the working tree, as a tar
# stream; outside git, the tree without its build folders.
working_tree() {
    if [ -n "$in_git" ]; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | tar -c --null --ignore-failed-read -T - 2>/dev/null)
    else
        tar -c -C "$source_dir" --exclude='./build' --exclude='./build-*' .
    fi
}

# A checkout at the folder given: a clone that knows the last commit, with
# the working tree's files over it.
checkout_copy() {
    local to="$1"
    if [ -n "$in_git" ]; then
        git clone --quiet --shared "$source_dir" "$to"
    else
        mkdir -p "$to"
    fi
    working_tree | tar -x -m -C "$to"
}

# The last commit as `git archive` gives it, at the folder given, with the
# working tree's files over it but for the file git archive fills in.
archive_copy() {
    local to="$1"
    mkdir -p "$to"
    if [ -n "$in_git" ]; then
        git -C "$source_dir" archive --format=tar HEAD | tar -x -C "$to"
        working_tree | tar -x -m -C "$to" --exclude=cmake/source_commit.txt
    else
        working_tree | tar -x -m -C "$to"
    fi
}

# Builds the artefacts from the copy given into the folder given, under the
# umask, time zone and locale given, with any further variables; as the user
# of the copy's owner where that is not the test's. Prints the artefacts'
# folder.
release() {
    local copy="$1" dist="$2" mask="$3" zone="$4" locale="$5"
    shift 5
    local as=()
    if [ "$(stat -c %u "$copy")" != "$(id -u)" ]; then
        as=(setpriv --reuid="$(stat -c %u "$copy")" --regid="$(stat -c %g "$copy")" --clear-groups)
    fi
    (umask "$mask" && env -u SOURCE_DATE_EPOCH TZ="$zone" LC_ALL="$locale" "$@" "${as[@]}" \
        "$copy/scripts/release" "$dist" >"$copy.log" 2>&1) || fail "the release in $copy failed:
$(tail -n 30 "$copy.log")"
    echo "$dist"/koch-snowflake-*/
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
commit=unknown
if [ -n "$in_git" ]; then
    epoch="$(git -C "$source_dir" log -1 --format=%ct)"
    commit="$(git -C "$source_dir" rev-parse HEAD)"
fi

# The second builder: another user where the test may be one, its own
# home, the Russian locale compiled for it, and Xlib's header with a line
# more before its first.
second="$scratch/second/copy-with-a-longer-path"
archive_copy "$second"
mkdir -p "$scratch/second/home" "$scratch/second/dist" "$scratch/locales" "$scratch/shifted/X11"
localedef -i ru_RU -f UTF-8 "$scratch/locales/ru_RU.UTF-8" || fail "cannot compile the locale ru_RU.UTF-8"
{ echo "/* moved a line down */"; cat /usr/include/X11/Xlib.h; } >"$scratch/shifted/X11/Xlib.h"
if [ "$(id -u)" -eq 0 ]; then
    chown -R 4242:4242 "$scratch/second"
else
    echo "note: not run as root, so both builds are of one user"
fi

first_copy="$scratch/a"
checkout_copy "$first_copy"
first="$(release "$first_copy" "$first_copy/build-dist" 022 UTC C)"
second="$(release "$second" "$scratch/second/dist" 077 JST-9 ru_RU.UTF-8 LOCPATH="$scratch/locales" \
    HOME="$scratch/second/home" CPLUS_INCLUDE_PATH="$scratch/shifted")"
grep -rqsF --include="*.d" "$scratch/shifted/X11/Xlib.h" "$scratch/second/dist/linux" ||
    fail "the second build did not read the shifted header"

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

# A Debian package for each architecture, of that architecture: its control
# field, and the machine its program is built for, as readelf names it.
declare -A machines=([amd64]="Advanced Micro Devices X86-64" [arm64]=AArch64 [armhf]=ARM [i386]="Intel 80386")
for architecture in "${!machines[@]}"; do
    deb=("$first"/koch-snowflake_*_"$architecture".deb)
    [ -f "${deb[0]}" ] || fail "no package for $architecture: $(cd "$first" && echo ./*.deb)"
    [ "$(dpkg-deb -f "${deb[0]}" Architecture)" = "$architecture" ] ||
        fail "${deb[0]##*/} is of $(dpkg-deb -f "${deb[0]}" Architecture)"
    dpkg-deb --fsys-tarfile "${deb[0]}" | tar -xO ./usr/bin/koch-snowflake >"$scratch/program"
    machine="$(readelf -h "$scratch/program" | sed -n 's/^ *Machine: *//p')"
    [ "$machine" = "${machines[$architecture]}" ] || fail "${deb[0]##*/}'s program is built for $machine"
done

# Every member of each Debian package, and the package's own members, carry
# the last commit's time (or the fallback outside git), never the clock.
[ -n "$epoch" ] || epoch="$(sed -n 's/^set(KOCH_SNOWFLAKE_FALLBACK_EPOCH \([0-9]*\)).*/\1/p' "$source_dir/cmake/reproducible.cmake")"
stamp="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')"
for deb in "$first"/*.deb; do
    times="$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)"
    [ "$times" = "$stamp" ] || fail "${deb##*/}'s files are not all of $stamp: $times"
    # The ar index: 60-byte headers, the time at 16 and the size at 48.
    size="$(stat -c %s "$deb")"
    offset=8
    while [ "$offset" -lt "$size" ]; do
        header="$(head -c $((offset + 60)) "$deb" | tail -c 60)"
        read -r name member_time <<<"${header:0:16} ${header:16:12}"
        [ "$member_time" = "$epoch" ] || fail "${deb##*/}'s member $name is of $member_time, not $epoch"
        member_size="$(tr -d ' ' <<<"${header:48:10}")"
        offset=$((offset + 60 + member_size + member_size % 2))
    done
done

# The build record names the commit and the time the artefacts are of.
record=("$first"/*.buildinfo)
grep -qxF "Git-Commit: $commit" "${record[0]}" || fail "the build record does not name the commit $commit:
$(head -n 8 "${record[0]}")"
grep -qxF "Source-Date-Epoch: $epoch" "${record[0]}" || fail "the build record does not give the time $epoch"

echo "the two builds are the same, byte for byte; the packages' files are of $stamp"
