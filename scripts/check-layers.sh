#!/bin/sh
# Checks that includes point down the layers:
#   - nothing under components/ (the component layer, at any depth) includes
#     a header of packets/, keys/ or app/, nor does its CMake code reach
#     into those folders;
#   - the portable files of packets/ and keys/ include no Windows or Linux
#     header of ours (*_win.h, *_linux.h). Windows files themselves (named
#     *_win.*, *_win_test.* or *_wine_test.*) and Linux files (*_linux.*,
#     *_linux_test.*) may;
#   - the rooms of app/ include only rooms on a lower floor (and
#     themselves), tests included: from the bottom up settings; instance;
#     delivery, link and autostart; windows; shell.
#   - no product file (outside the tests/ folders) of app/,
#     keys/, packets/, components/ or base/ includes a header of tools/,
#     the room of the test doubles, harnesses and fuzz targets, which
#     stands above them all.
# Prints each offending line and fails when there is one.
set -eu
cd "${1:-$(dirname "$0")/..}"

sources() {
    find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \
        -o -name '*.rc' -o -name '*.rc.in' \)
}

status=0
# $1: what is wrong; $2: grep -n output (file:line:text), one hit a line.
report() {
    [ -n "$2" ] || return 0
    printf '%s\n' "$2" | while IFS= read -r hit; do
        echo "check-layers: $hit: $1" >&2
    done
    status=1
}

upward='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?(packets|keys|app)/'
report "the component layer includes a header of a layer above it" \
    "$(sources components | xargs -r grep -HnE "$upward" || true)"

report "the component layer's build reaches into a layer above it" \
    "$(find components -type f \( -name 'CMakeLists.txt' -o -name '*.cmake' \) \
        | xargs -r grep -HnE '(CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR)\}?/(packets|keys|app)/' || true)"

win_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]*_win\.(h|hpp)[">]'
report "a portable file includes a Windows header" \
    "$(sources packets keys | grep -vE '_(win(e?_test)?|linux(_test)?)\.[^/]*$' | xargs -r grep -HnE "$win_header" || true)"
linux_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]*_linux\.(h|hpp)[">]'
report "a portable file includes a Linux header" \
    "$(sources packets keys | grep -vE '_(win(e?_test)?|linux(_test)?)\.[^/]*$' | xargs -r grep -HnE "$linux_header" || true)"
report "a Windows file includes a Linux header" \
    "$(sources packets keys components app | grep -E '_win(e?_test)?\.[^/]*$' | xargs -r grep -HnE "$linux_header" || true)"
report "a Linux file includes a Windows header" \
    "$(sources packets keys components app | grep -E '_linux(_test)?\.[^/]*$' | xargs -r grep -HnE "$win_header" || true)"

report "a product file includes a header of the test tools" \
    "$(sources app keys packets components base | grep -v '/tests/' \
        | xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]tools/' || true)"

# The floor of each room of app/.
floor_of() {
    case $1 in
        settings) echo 1 ;;
        instance) echo 2 ;;
        delivery | link | requests | autostart) echo 3 ;;
        windows) echo 4 ;;
        shell) echo 5 ;;
        *) echo 0 ;;
    esac
}
for room in settings instance delivery link requests autostart windows shell; do
    floor=$(floor_of "$room")
    hits=$(sources "app/$room" | xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/[a-z]+/' || true)
    [ -n "$hits" ] || continue
    up=$(printf '%s\n' "$hits" | while IFS= read -r hit; do
        target=$(printf '%s\n' "$hit" | sed -E 's|^[^:]*:[0-9]+:[^"]*"app/([a-z]+)/.*|\1|')
        [ "$target" = "$room" ] && continue
        [ "$target" = res ] && continue
        if [ "$(floor_of "$target")" -ge "$floor" ]; then printf '%s\n' "$hit"; fi
    done)
    report "a room of app/ includes a room that is not below it" "$up"
done

[ $status = 0 ] && echo "check-layers: includes point down the layers"
exit $status
