#!/bin/sh
# Checks that every program of a Windows build tree imports only DLLs that
# come with Windows itself (no MinGW run-time DLLs), and that a product,
# SerWedge.exe built for size, stays within its limit: 576 KB for i686,
# 640 KB for x86_64 (its code is larger), without winpthreads. The win64 test tree's SerWedge.exe
# is not a product; give this script build/win32, build/win64-product or an
# unpacked archive.
set -eu
dir="${1:-build/win32}"
allowed='^(kernel32|user32|gdi32|advapi32|shell32|comctl32|comdlg32|version|ole32|oleaut32|shlwapi|ws2_32|msi|msvcrt|uxtheme|imm32|winmm|rpcrt4|api-ms-win-.*)\.dll$'
max_i686_bytes=589824   # 576 KB
max_x86_64_bytes=655360 # 640 KB
status=0
found=0
for exe in $(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' -not -path '*/wineprefix/*'); do
    found=1
    for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        lower=$(echo "$dll" | tr 'A-Z' 'a-z')
        if ! echo "$lower" | grep -Eq "$allowed"; then
            echo "check-imports: $exe imports $dll, which is not a system DLL" >&2
            status=1
        fi
    done
    if [ "$(basename "$exe")" = SerWedge.exe ]; then
        case "$(x86_64-w64-mingw32-objdump -f "$exe")" in
            *"file format pei-i386"*) max_product_bytes=$max_i686_bytes ;;
            *"file format pei-x86-64"*) max_product_bytes=$max_x86_64_bytes ;;
            *) echo "check-imports: $exe is neither an i686 nor an x86_64 program" >&2; status=1; continue ;;
        esac
        # The program brings its own thread support for the C++ run time
        # (app/shell/thread_support_win.cpp); winpthreads beside it would
        # give one mutex two implementations. Its link map names what came in.
        map="$(dirname "$exe")/SerWedge.map"
        if [ -f "$map" ] && grep -q 'libwinpthread' "$map"; then
            echo "check-imports: $exe links winpthreads (std::thread or the like; its map, $map, names what pulled it)" >&2
            status=1
        fi
        size=$(wc -c <"$exe")
        if [ "$size" -gt $max_product_bytes ]; then
            echo "check-imports: $exe is $size bytes, more than $max_product_bytes" >&2
            status=1
        else
            echo "check-imports: $exe is $size bytes (at most $max_product_bytes)"
        fi
    fi
done
[ $found = 1 ] || { echo "check-imports: no programs in $dir" >&2; exit 1; }
[ $status = 0 ] && echo "check-imports: $dir imports only system DLLs"
exit $status
