#!/bin/sh
# Builds serwedge (preset linux) and writes the Debian package that a Linux
# site installs:
#
#   dist/serwedge_<version>_amd64.deb
#
# <version> being `serwedge --version`'s. It holds
#
#   /usr/bin/serwedge                              the program, stripped
#   /usr/lib/systemd/user/serwedge.service         the user units: with the
#   /usr/lib/systemd/user/serwedge@.service        graphical session, one
#                                                  instance per profile
#   /usr/lib/udev/rules.d/70-serwedge-uinput.rules /dev/uinput for the user
#                                                  at the seat (uaccess)
#   /usr/lib/modules-load.d/serwedge.conf          loads uinput at boot
#   /usr/share/man/man1/serwedge.1.gz              the guide (docs/serwedge.1)
#   /usr/share/doc/serwedge/copyright              the licence
#   /usr/share/doc/serwedge/changelog.gz
#   /usr/share/doc/serwedge/examples/serwedge.conf the settings, an example
#   /usr/share/doc/serwedge/examples/71-serwedge-modemmanager.rules
#                                                  keeps ModemManager off the
#                                                  scanners (an example, off)
#
# (installer/linux/ holds the files), built with Debian's own tools:
# dpkg-shlibdeps finds the libraries' packages, dpkg-gencontrol writes the
# control file, dpkg-deb --root-owner-group builds it without root. The
# package is the same for the same commit: every file's time is the
# commit's (SOURCE_DATE_EPOCH when set), dpkg-deb takes its own times from
# it too, and the build tree's path is not in the program. The last line
# of the output is the package's path; scripts/check-deb.sh checks it.
set -eu
cd "$(dirname "$0")/.."

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH
commit=$(git rev-parse --short HEAD 2>/dev/null || echo none)
# The maintainer named in the package (dpkg's own variables).
maintainer="${DEBFULLNAME:-SerWedge developers} <${DEBEMAIL:-serwedge@tevrin.invalid}>"

cmake --preset linux >/dev/null
cmake --build --preset linux --target serwedge >&2
exe=build/linux/app/serwedge
version=$("$exe" --version | sed -n 's/^serwedge //p')
case "$version" in
    [0-9]*) ;;
    *) echo "package-deb: no version from $exe" >&2; exit 1 ;;
esac

stage=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-deb.XXXXXX")
trap 'rm -rf "$stage"' EXIT INT TERM
root=$stage/root
src=$stage/src
umask 022
mkdir -p "$src/debian" "$root/DEBIAN"

install -d "$root/usr/bin" "$root/usr/lib/systemd/user" "$root/usr/lib/udev/rules.d" \
    "$root/usr/lib/modules-load.d" "$root/usr/share/man/man1" "$root/usr/share/doc/serwedge/examples"
strip --strip-unneeded --remove-section=.comment -o "$root/usr/bin/serwedge" "$exe"
chmod 0755 "$root/usr/bin/serwedge"
l=installer/linux
install -m 0644 "$l/serwedge.service" "$l/serwedge@.service" "$root/usr/lib/systemd/user/"
install -m 0644 "$l/70-serwedge-uinput.rules" "$root/usr/lib/udev/rules.d/"
install -m 0644 "$l/modules-load.conf" "$root/usr/lib/modules-load.d/serwedge.conf"
install -m 0644 "$l/copyright" "$root/usr/share/doc/serwedge/copyright"
install -m 0644 "$l/serwedge.conf" "$l/71-serwedge-modemmanager.rules" "$root/usr/share/doc/serwedge/examples/"
gzip -9n < docs/serwedge.1 > "$root/usr/share/man/man1/serwedge.1.gz"

# A native package's changelog: this version, built from this commit.
cat > "$src/debian/changelog" <<CHANGES
serwedge ($version) unstable; urgency=medium

  * Built from commit $commit.

 -- $maintainer  $(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")
CHANGES
gzip -9n < "$src/debian/changelog" > "$root/usr/share/doc/serwedge/changelog.gz"
chmod 0644 "$root/usr/share/man/man1/serwedge.1.gz" "$root/usr/share/doc/serwedge/changelog.gz"
sed "s|@MAINTAINER@|$maintainer|" "$l/control" > "$src/debian/control"

(
    cd "$src"
    dpkg-shlibdeps -O -e"$root/usr/bin/serwedge" > debian/substvars
    dpkg-gencontrol -pserwedge -P"$root" -Tdebian/substvars -fdebian/files
)
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums)
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p dist
deb="dist/serwedge_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >&2
echo "package-deb: $(wc -c < "$deb") bytes in $deb" >&2
echo "$deb"
