#!/usr/bin/env bash
# Checks what scripts/rebuild-release finds before it builds (--dry-run):
# the source it takes (a checkout holding the record's commit, or a tree
# that is that commit's git archive, as the release's source tarball is),
# the Debian release it reads from the build record (as scripts/release
# writes it from each release's os-release, and as records of before name
# it), and the inputs it refuses with one line: a tree of another commit or
# of none, a record of no commit or release, a record SHA256SUMS does not
# name, an APT_SOURCES that cannot be read.
#
#     rebuild_release_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(realpath "$1")"
# shellcheck source-path=SCRIPTDIR source=source_trees.sh
source "$(dirname "${BASH_SOURCE[0]}")/source_trees.sh"
# shellcheck source-path=SCRIPTDIR source=../scripts/common.sh
source "$source_dir/scripts/common.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

if ! git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null | grep -qxF "$source_dir"; then
    echo "$source_dir is no git checkout: no commit to rebuild"
    exit 77
fi
commit="$(git -C "$source_dir" rev-parse HEAD)"
other=0123456789abcdef0123456789abcdef01234567

# The os-release files of Debian 12, 13 and testing, as their base-files
# ship them (but for the addresses).
mkdir -p "$scratch/os"
printf '%s\n' 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"' 'NAME="Debian GNU/Linux"' 'VERSION_ID="12"' \
    'VERSION="12 (bookworm)"' 'VERSION_CODENAME=bookworm' 'ID=debian' >"$scratch/os/bookworm"
printf '%s\n' 'PRETTY_NAME="Debian GNU/Linux 13 (trixie)"' 'NAME="Debian GNU/Linux"' 'VERSION_ID="13"' \
    'VERSION="13 (trixie)"' 'VERSION_CODENAME=trixie' 'DEBIAN_VERSION_FULL=13.2' 'ID=debian' >"$scratch/os/trixie"
printf '%s\n' 'PRETTY_NAME="Debian GNU/Linux forky/sid"' 'NAME="Debian GNU/Linux"' 'VERSION_CODENAME=forky' \
    'ID=debian' >"$scratch/os/testing"

# A release folder: a build record of the commit and Build-Distribution
# given (os:NAME: as scripts/release writes it on that os-release), and
# SHA256SUMS, naming the record's sum or another.
release_folder() {
    local folder="$1" of="$2" distribution="$3" sums="$4"
    [[ "$distribution" != os:* ]] || distribution="$(debian_codename "$scratch/os/${distribution#os:}")"
    mkdir -p "$folder"
    printf '%s\n' "Format: 1.0" "Source: koch-snowflake" "Version: 1.0.0" "Git-Commit: $of" \
        "Source-Date-Epoch: 1767202399" "Build-Date: Wed, 31 Dec 2025 17:33:19 +0000" \
        "Build-Distribution: $distribution" "Build-Architecture: amd64" "Installed-Build-Depends:" \
        " binutils (= 2.40-2)," " g++ (= 4:12.2.0-3)" >"$folder/koch-snowflake-1.0.0.buildinfo"
    (cd "$folder" && sha256sum koch-snowflake-1.0.0.buildinfo >SHA256SUMS)
    # A wrong sum: its first digit changed, whatever it was.
    [ "$sums" = right ] || sed -i -e 's/^0/1/' -e 't' -e 's/^./0/' "$folder/SHA256SUMS"
}

# case | tree | inside another repository | the record's commit | its Build-Distribution | SHA256SUMS |
# APT_SOURCES | status | a part of the line said
cases="checkout|checkout|no|$commit|os:bookworm|right||0|Debian bookworm amd64 from the git archive of commit $commit from this checkout
archive|archive|no|$commit|os:bookworm|right||0|Debian bookworm amd64 from this tree, the source of commit $commit
archive_in_repository|archive|yes|$commit|os:bookworm|right||0|from this tree, the source of commit $commit
archive_on_trixie|archive|no|$commit|os:trixie|right||0|Debian trixie amd64
archive_on_testing|archive|no|$commit|os:testing|right||0|Debian forky amd64
record_of_before|archive|no|$commit|Debian GNU/Linux 12 (bookworm)|right||0|Debian bookworm amd64
record_of_before_on_testing|archive|no|$commit|Debian GNU/Linux forky/sid|right||1|the build record names no Debian release
archive_of_another_commit|archive|no|$other|os:bookworm|right||1|this tree is the source of commit $commit, not of the record's $other
checkout_without_the_commit|checkout|no|$other|os:bookworm|right||1|this checkout does not hold the record's commit $other
copy|copy|no|$commit|os:bookworm|right||1|this tree names no commit
copy_in_repository|copy|yes|$commit|os:bookworm|right||1|this tree names no commit
record_of_no_commit|archive|no|unknown|os:bookworm|right||1|the build record names no commit
record_not_summed|archive|no|$commit|os:bookworm|wrong||1|is not the one
apt_sources_missing|archive|no|$commit|os:bookworm|right|$scratch/none.list|1|APT_SOURCES: cannot read '$scratch/none.list'
apt_sources_a_folder|archive|no|$commit|os:bookworm|right|$scratch|1|APT_SOURCES: cannot read '$scratch'"

count=0
while IFS='|' read -r name how inside of distribution sums apt_sources want_status want_line; do
    place="$scratch/$name"
    tree="$place/tree"
    mkdir -p "$place"
    [ "$inside" = yes ] && outer_repository "$place"
    make_tree "$how" "$tree"
    release_folder "$place/release" "$of" "$distribution" "$sums"
    status=0
    env -u APT_SOURCES ${apt_sources:+APT_SOURCES="$apt_sources"} "$tree/scripts/rebuild-release" --dry-run \
        "$place/release" "$place/root" >"$place/out.log" 2>&1 || status=$?
    said="$(cat "$place/out.log")"
    [ "$status" = "$want_status" ] || fail "$name: exit status $status, not $want_status:
$said"
    [ "$(wc -l <"$place/out.log")" -eq 1 ] || fail "$name: said more than one line:
$said"
    [[ "$said" == *"$want_line"* ]] || fail "$name: said \"$said\", not \"$want_line\""
    [ ! -e "$place/root" ] || fail "$name: a dry run made the root"
    echo "ok: $name"
    count=$((count + 1))
done <<<"$cases"
echo "$count cases as expected"
