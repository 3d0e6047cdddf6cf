#!/bin/sh
# Brings every Debian package that the build and the tests need.
# Safe to run twice: apt-get only installs what is missing.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config
  gcc-multilib g++-multilib qemu-user-static
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  wine64 xvfb xauth x11-utils x11-xkb-utils imagemagick
  socat python3 ser2net
  wixl msitools python3-olefile
  libxkbcommon-dev libxkbcommon-x11-dev libxcb1-dev libxcb-xtest0-dev libxcb-xkb-dev libinih-dev
  xkb-data
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

# The 32-bit native tests run through the emulator directly, without
# binfmt registration.
[ -x /usr/bin/qemu-i386-static ] || { echo "missing /usr/bin/qemu-i386-static" >&2; exit 1; }

# MinGW-w64 ships two thread models; the posix one gives std::thread.
for arch in i686 x86_64; do
    if [ -x "/usr/bin/$arch-w64-mingw32-g++-posix" ]; then :; else
        echo "missing $arch-w64-mingw32-g++-posix" >&2; exit 1
    fi
done
echo "install-deps: all packages present"
