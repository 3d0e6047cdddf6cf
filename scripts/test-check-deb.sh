#!/bin/sh
# Shows that scripts/check-deb.sh refuses a package with a fault it is
# there to find: each fault is planted in a copy of the good package
# (unpacked and built again by dpkg-deb), and the check must fail naming
# it. lintian is left out of these runs (CHECK_DEB_LINTIAN=0): its findings
# are its own, the good package's run of the check has it.
#
#   test-check-deb.sh [dist/serwedge_<version>_amd64.deb]
set -eu
given=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
deb=${given:-$(ls -t dist/serwedge_*_amd64.deb 2>/dev/null | head -n 1)}
[ -f "$deb" ] || { echo "test-check-deb: no package (run scripts/package-deb.sh)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-test-check-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
status=0

# $1: the fault's name; $2: what the check must say; $3: a shell command
# run in the unpacked tree.
planted() {
    rm -rf "$tmp/tree" "$tmp/dist"
    dpkg-deb --raw-extract "$deb" "$tmp/tree"
    (cd "$tmp/tree" && sh -c "$3" && find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums)
    mkdir "$tmp/dist"
    dpkg-deb --root-owner-group --build "$tmp/tree" "$tmp/dist/$(basename "$deb")" >/dev/null
    if CHECK_DEB_LINTIAN=0 ./scripts/check-deb.sh "$tmp/dist/$(basename "$deb")" 2>"$tmp/why" >/dev/null; then
        echo "test-check-deb: the check passed a package with $1" >&2
        status=1
    elif ! grep -q "$2" "$tmp/why"; then
        echo "test-check-deb: the check refused a package with $1, but not for it:" >&2
        cat "$tmp/why" >&2
        status=1
    fi
}

planted "a unit systemd cannot read" "systemd-analyze verify does not accept the units" \
    "sed -i 's/^Restart=on-failure/Restart=sometimes/' usr/lib/systemd/user/serwedge@.service"
planted "/dev/uinput for the input group" "the uinput rule sets a group or mode" \
    "sed -i 's/TAG+=\"uaccess\"/TAG+=\"uaccess\", GROUP=\"input\", MODE=\"0660\"/' usr/lib/udev/rules.d/70-serwedge-uinput.rules"
planted "the user units missing" "/usr/lib/systemd/user/serwedge.service is not installed" \
    "rm usr/lib/systemd/user/serwedge.service"
planted "a program that is not executable" "its files are not those expected" "chmod 0644 usr/bin/serwedge"

[ $status = 0 ] && echo "test-check-deb: check-deb.sh refuses each planted fault"
exit $status
