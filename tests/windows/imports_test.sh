#!/usr/bin/env bash
# The Windows executable, read by objdump: a GUI-subsystem program whose
# every imported DLL is one that Windows itself provides, so that it runs
# alone, with no runtime DLLs beside it.
# Usage: imports_test.sh OBJDUMP EXECUTABLE
set -euo pipefail
objdump="$1"
executable="$2"

# The DLLs the program may import, lower-cased: the kernel, the window
# manager and GDI, the system's GL, and the system's C runtime.
system_dlls=(kernel32.dll user32.dll gdi32.dll opengl32.dll msvcrt.dll)

headers="$("$objdump" -p "$executable")"
status=0

subsystem="$(awk '$1 == "Subsystem" {print $2}' <<<"$headers")"
if [ "$subsystem" != 00000002 ]; then
    echo "FAIL: subsystem is '$subsystem', not 00000002 (Windows GUI)" >&2
    status=1
fi

mapfile -t imports < <(awk '$1 == "DLL" && $2 == "Name:" {print tolower($3)}' <<<"$headers")
if [ ${#imports[@]} -eq 0 ]; then
    echo "FAIL: no imports read from $executable" >&2
    status=1
fi
for dll in "${imports[@]}"; do
    allowed=no
    for system in "${system_dlls[@]}"; do
        [ "$dll" = "$system" ] && allowed=yes
    done
    if [ $allowed = yes ]; then
        echo "imports $dll"
    else
        echo "FAIL: imports $dll, which is not a system DLL" >&2
        status=1
    fi
done
# The program draws through the system's GL: it must import it.
printf '%s\n' "${imports[@]}" | grep -qx opengl32.dll || { echo "FAIL: does not import opengl32.dll" >&2; status=1; }
exit $status
