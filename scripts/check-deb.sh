#!/bin/sh
# Checks the Debian package that scripts/package-deb.sh wrote:
#
#   check-deb.sh [dist/serwedge_<version>_amd64.deb]
#
#   - its files are exactly those the package is to hold, each with its
#     mode, owned by root, and its control fields name it, its version and
#     the libraries' packages;
#   - lintian reports no error (nor warning; CHECK_DEB_LINTIAN=0 skips it);
#   - installed by dpkg into a fresh root (its own database, --force-depends
#     as the root has no libraries), the units are in the user units' folder
#     that systemd's own search path names, the rules in udev's, dpkg knows
#     each file, and the program in it answers --version with the package's
#     version and finds no problem in the example settings;
#   - systemd-analyze --user verify reads the installed units (both, the
#     template as an instance) and says nothing. It runs in a mount
#     namespace of its own where the fresh root's /usr/bin and user units
#     are laid over the system's (overlayfs), so that systemd finds the
#     units and their program where the package puts them, with the
#     system's targets beside them; no systemd needs to run (root in a
#     container will do: unshare and overlay mounts are all it needs).
set -eu
given=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."

deb=${given:-$(ls -t dist/serwedge_*_amd64.deb 2>/dev/null | head -n 1)}
[ -f "$deb" ] || { echo "check-deb: no package (run scripts/package-deb.sh)" >&2; exit 1; }
status=0
fail() { echo "check-deb: $deb: $*" >&2; status=1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-check-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

# Its files: mode, owner and path, directories left out.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort > "$tmp/files"
LC_ALL=C sort > "$tmp/expected" <<'FILES'
-rwxr-xr-x root/root ./usr/bin/serwedge
-rw-r--r-- root/root ./usr/lib/modules-load.d/serwedge.conf
-rw-r--r-- root/root ./usr/lib/systemd/user/serwedge.service
-rw-r--r-- root/root ./usr/lib/systemd/user/serwedge@.service
-rw-r--r-- root/root ./usr/lib/udev/rules.d/70-serwedge-uinput.rules
-rw-r--r-- root/root ./usr/share/doc/serwedge/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/serwedge/copyright
-rw-r--r-- root/root ./usr/share/doc/serwedge/examples/71-serwedge-modemmanager.rules
-rw-r--r-- root/root ./usr/share/doc/serwedge/examples/serwedge.conf
-rw-r--r-- root/root ./usr/share/man/man1/serwedge.1.gz
FILES
diff -u "$tmp/expected" "$tmp/files" >&2 || fail "its files are not those expected (above: - expected, + found)"

version=$(basename "$deb" | sed -n 's/^serwedge_\(.*\)_amd64\.deb$/\1/p')
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = serwedge ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Version)" = "$version" ] || fail "Version '$(field Version)' is not the file name's '$version'"
for lib in libc6 libevdev2 libxkbcommon0 libxcb1 libinih1; do
    field Depends | grep -q "\\b$lib\\b" || fail "Depends lacks $lib: $(field Depends)"
done

# lintian: nothing at all to report (an error fails the check, a warning
# too: the package is small enough to have none).
# CHECK_DEB_LINTIAN=0 leaves it out (scripts/test-check-deb.sh, whose
# faults are the check's own to find).
if [ "${CHECK_DEB_LINTIAN:-1}" != 0 ] &&
    ! lintian --allow-root --fail-on error,warning "$deb" > "$tmp/lintian" 2>&1; then
    cat "$tmp/lintian" >&2
    fail "lintian reports the above"
fi

# A fresh root with dpkg's database of its own.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: > "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" > "$tmp/dpkg" 2>&1; then
    cat "$tmp/dpkg" >&2
    fail "dpkg could not install it into a fresh root"
fi
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' serwedge 2>/dev/null)" = "install ok installed" ] ||
    fail "dpkg does not have it installed in the fresh root"
user_units=$(systemd-analyze --user unit-paths | grep -x /usr/lib/systemd/user || true)
[ -n "$user_units" ] || fail "systemd's user unit path has no /usr/lib/systemd/user"
for path in /usr/lib/systemd/user/serwedge.service /usr/lib/systemd/user/serwedge@.service \
    /usr/lib/udev/rules.d/70-serwedge-uinput.rules /usr/bin/serwedge; do
    [ -f "$root$path" ] || fail "$path is not installed"
    dpkg-query --admindir="$root/var/lib/dpkg" -L serwedge | grep -qx "$path" || fail "dpkg does not list $path"
done

# The udev rule: uinput for the seat's user by the uaccess tag; no group
# (the input group would read every keyboard).
rules=$root/usr/lib/udev/rules.d/70-serwedge-uinput.rules
grep -v '^#' "$rules" | grep -q 'KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess"' ||
    fail "the uinput rule does not tag /dev/uinput uaccess"
if grep -v '^#' "$rules" | grep -qE 'GROUP|MODE'; then fail "the uinput rule sets a group or mode"; fi
# The ModemManager rule is an example, not active.
if grep -v '^#' "$root/usr/share/doc/serwedge/examples/71-serwedge-modemmanager.rules" | grep -q .; then
    fail "the ModemManager example has an active line"
fi

run_home=$tmp/home
mkdir -p "$run_home"
got=$(HOME=$run_home "$root/usr/bin/serwedge" --version 2>&1) || true
[ "$got" = "serwedge $version" ] || fail "the installed program says '$got'"
for profile in "" Scale; do
    if ! HOME=$run_home XDG_CONFIG_DIRS=$tmp/none "$root/usr/bin/serwedge" --check ${profile:+--profile "$profile"} \
        --config "$root/usr/share/doc/serwedge/examples/serwedge.conf" > "$tmp/check" 2>&1; then
        cat "$tmp/check" >&2
        fail "the example settings have problems${profile:+ (profile $profile)}"
    fi
done

# systemd-analyze verify on the installed units, as the user manager
# would read them.
mkdir -p "$tmp/runtime"
chmod 0700 "$tmp/runtime"
if ! XDG_RUNTIME_DIR=$tmp/runtime unshare --mount sh -c '
        mount -t overlay overlay -o "lowerdir=$1/usr/bin:/usr/bin" /usr/bin &&
        mount -t overlay overlay -o "lowerdir=$1/usr/lib/systemd/user:/usr/lib/systemd/user" /usr/lib/systemd/user &&
        systemd-analyze --user --man=no verify serwedge.service serwedge@scale.service' sh "$root" \
        > "$tmp/verify" 2>&1 || [ -s "$tmp/verify" ]; then
    cat "$tmp/verify" >&2
    fail "systemd-analyze verify does not accept the units"
fi

[ $status = 0 ] && echo "check-deb: $deb: $(wc -l < "$tmp/files") files as expected, lintian clean, installed and verified"
exit $status
