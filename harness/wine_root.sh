#!/usr/bin/env bash
# Runs a command in a Debian root (the one scripts/common.sh makes for Wine's
# 32-bit half), in a mount namespace of its own that shares with the machine
# /dev, /proc, /sys, /tmp (X servers' sockets, Wine prefixes and their
# servers' sockets, and what is mounted under it, such as a test's small
# drive) and each directory named in WINE_ROOT_SHARE (a
# colon-separated list, such as the builds whose executables it runs). The
# mounts end with the namespace's last process; nothing is mounted on the
# machine itself. The command keeps this script's process id: every step
# execs the next. Needs root.
# Usage: wine_root.sh ROOT COMMAND [ARGUMENT...]
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 ROOT COMMAND [ARGUMENT...]" >&2
    exit 2
fi
root="$(cd "$1" && pwd)"
shift
if [ "$(id -u)" -ne 0 ]; then
    echo "$0: running a command in $root needs root" >&2
    exit 1
fi
if [ ! -x "$root/bin/sh" ]; then
    echo "$0: $root holds no Debian root" >&2
    exit 1
fi

# The script runs itself again in the new namespace, to mount and enter.
# unshare makes every mount there private, so that nothing mounted in it
# reaches the machine. Within another root (a Debian 13 machine's scripts/test
# run in a root of its own, making Wine's root in it), / is no mount point and
# cannot be made private; where no mount is shared, none needs to be.
if [ "${WINE_ROOT_INSIDE:-}" != "$root" ]; then
    export WINE_ROOT_INSIDE="$root"
    propagation=private
    if ! mountpoint -q /; then
        if grep -q ' shared:' /proc/self/mountinfo; then
            echo "$0: / is no mount point here, and mounts in $root could reach shared ones" >&2
            exit 1
        fi
        propagation=unchanged
    fi
    exec unshare --mount --propagation "$propagation" "$0" "$root" "$@"
fi
unset WINE_ROOT_INSIDE

share() {
    local directory="$1" how="$2"
    [ -d "$directory" ] || return 0
    mkdir -p "$root$directory"
    mount "$how" "$directory" "$root$directory"
}
share /dev --rbind
share /proc --rbind
share /sys --rbind
share /tmp --rbind
IFS=: read -r -a shared <<<"${WINE_ROOT_SHARE:-}"
for directory in "${shared[@]}"; do
    [ -n "$directory" ] && share "$(realpath "$directory")" --bind
done

# The root's own PATH: a directory of the caller's on it could lead back here.
exec chroot "$root" env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
