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
test_installed_package "$2" run_tests "$prefix" -L window
