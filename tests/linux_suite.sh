#!/usr/bin/env bash
# The Linux suite as scripts/test runs it on the machine, run again in the
# root of another Debian release (scripts/test runs it there): every test,
# the drawing tests built with clang and the whole suite sanitized, in build
# folders PREFIX, PREFIX-clang and PREFIX-sanitize. Then, where given, the
# Debian package built on the machine is installed here, the window tests run
# against the program it installed, and it is removed again, leaving none of
# its files.
#
#     linux_suite.sh PREFIX [PACKAGE.deb]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 PREFIX [PACKAGE.deb]" >&2
    exit 2
fi
prefix="$1"
here="$(. /etc/os-release && echo "$PRETTY_NAME")"

echo "In $here, the Linux program and every test:"
test_linux "$prefix"
echo "In $here, the program and its drawing tests, built with clang:"
test_clang "$prefix-clang"
echo "In $here, the same tests, sanitized:"
test_sanitized "$prefix-sanitize"

[ $# -eq 2 ] || exit 0
deb="$(realpath "$2")"
echo "In $here, $(basename "$deb") installed, its program in the window tests:"
fail() { echo "FAIL: $*" >&2; exit 1; }
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq koch-snowflake >/dev/null 2>&1 || true; }
trap purge EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed="$(dpkg-query -L koch-snowflake)"
program=/usr/bin/koch-snowflake
[ -x "$program" ] || fail "the package installed no $program"
PROGRAM_UNDER_TEST="$program" run_tests "$prefix" -L window
purge
trap - EXIT
while read -r path; do
    [ -d "$path" ] || [ ! -e "$path" ] || fail "removing the package left $path"
done <<<"$installed"
echo "The package installed, drew its window and was removed without a trace"
