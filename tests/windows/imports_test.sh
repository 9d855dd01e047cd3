#!/usr/bin/env bash
# The Windows executable, read by objdump: a GUI-subsystem program whose
# every imported DLL is one that Windows itself provides, so that it runs
# alone, with no runtime DLLs beside it; large-address-aware, and loaded at a
# random address (high-entropy on 64-bit) with its data not executable.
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

# The header's flags: each one named must be set.
flag_set() { (($1 & $2)); }
magic="$(awk '$1 == "Magic" {print $2}' <<<"$headers")"
characteristics="$(awk '$1 == "Characteristics" {print $2}' <<<"$headers")"
dll_characteristics="0x$(awk '$1 == "DllCharacteristics" {print $2}' <<<"$headers")"
# IMAGE_FILE_LARGE_ADDRESS_AWARE; IMAGE_DLLCHARACTERISTICS_ DYNAMIC_BASE,
# NX_COMPAT and, for PE32+, HIGH_ENTROPY_VA.
required="characteristics:0x0020:large-address-aware dll_characteristics:0x0040:ASLR dll_characteristics:0x0100:DEP"
[ "$magic" = 020b ] && required+=" dll_characteristics:0x0020:high-entropy-ASLR"
if [ -z "$characteristics" ] || [ "$dll_characteristics" = 0x ]; then
    echo "FAIL: no Characteristics or DllCharacteristics read from $executable" >&2
    status=1
else
    for flag in $required; do
        IFS=: read -r field bit name <<<"$flag"
        if flag_set "${!field}" "$bit"; then
            echo "is $name"
        else
            echo "FAIL: not $name: $field ${!field} lacks $bit" >&2
            status=1
        fi
    done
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
