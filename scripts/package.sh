#!/bin/sh
# Builds the two products and writes the archives and the Windows Installer
# packages a Windows user or a site downloads:
#
#   dist/SerWedge-<version>-win64.zip   the x86_64 product (preset win64-product)
#   dist/SerWedge-<version>-win32.zip   the i686 product (preset win32)
#   dist/SerWedge-<version>-win64.msi   the same files, installed per machine
#   dist/SerWedge-<version>-win32.msi
#
# <version> being the file version of SerWedge.exe. Both products are built
# with the same options (size-optimised, unused sections dropped, static,
# stripped, no demangler). Each archive holds
#
#   SerWedge.exe   the product, stripped
#   SerWedge.txt   the user guide (docs/SerWedge.txt), with CR LF line ends
#   LICENSE        the licence, with CR LF line ends
#   policies/SerWedge.admx, policies/en-US/SerWedge.adml
#                  the Group Policy templates (policies/), CR LF line ends
#   SHA256SUMS     sha256sum lines of the files above
#
# and each package installs all but SHA256SUMS (installer/SerWedge.wxs,
# written with wixl by scripts/msi_package.py).
# Both are the same for the same sources: strip stamps the time of the last
# commit (SOURCE_DATE_EPOCH when set) into the program's PE header, and the
# archive's entries carry that time too; the packages take their times and
# their package codes from the commit. The Windows tests of the program
# run the SerWedge.exe of the win64 archive (scripts/shipped-program.sh).
# The last two lines of the output are the archives' paths, win64 first
# (the packages are beside them, named alike). scripts/check-package.sh
# checks both kinds.
#
# It also writes the Linux program's Debian package,
#
#   dist/serwedge_<version>_amd64.deb
#
# (scripts/package-deb.sh; scripts/check-deb.sh checks it). Given
# "windows" or "deb", it makes only those ("package.sh windows" for the
# Windows tests, which need no Linux build first).
set -eu
cd "$(dirname "$0")/.."
kinds=${*:-windows deb}
case " $kinds " in *" deb "*) make_deb=1 ;; *) make_deb=0 ;; esac
case " $kinds " in *" windows "*) make_windows=1 ;; *) make_windows=0 ;; esac

./scripts/install-deps.sh >/dev/null

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
    export SOURCE_DATE_EPOCH
fi
# The package code is derived from the commit (a tree without one: "none").
commit=$(git rev-parse HEAD 2>/dev/null || echo none)

stage=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT INT TERM
mkdir -p dist

if [ "$make_deb" = 1 ]; then
    # Its path goes to standard error: the last lines stay the archives'.
    ./scripts/package-deb.sh >&2
fi
[ "$make_windows" = 1 ] || exit 0

archives=""
versions=""
# download name, preset (its build tree has the same name), binutils prefix
for product in "win64 win64-product x86_64-w64-mingw32" "win32 win32 i686-w64-mingw32"; do
    set -- $product
    name=$1 preset=$2 tools=$3
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target SerWedge

    exe=build/$preset/app/SerWedge.exe
    [ -f "$exe" ] || { echo "package: $exe was not built" >&2; exit 1; }
    version=$(python3 scripts/release_archive.py version "$exe")
    case "$version" in
        *.*.*.*) ;;
        *) echo "package: no version in $exe" >&2; exit 1 ;;
    esac
    versions="$versions $version"

    dir="$stage/$name"
    mkdir "$dir"
    "$tools-strip" --strip-all -o "$dir/SerWedge.exe" "$exe"
    python3 scripts/release_archive.py crlf docs/SerWedge.txt "$dir/SerWedge.txt"
    python3 scripts/release_archive.py crlf LICENSE "$dir/LICENSE"
    mkdir -p "$dir/policies/en-US"
    python3 scripts/release_archive.py crlf policies/SerWedge.admx "$dir/policies/SerWedge.admx"
    python3 scripts/release_archive.py crlf policies/en-US/SerWedge.adml "$dir/policies/en-US/SerWedge.adml"
    (cd "$dir" && sha256sum SerWedge.exe SerWedge.txt LICENSE policies/SerWedge.admx \
        policies/en-US/SerWedge.adml > SHA256SUMS)

    archive="dist/SerWedge-$version-$name.zip"
    python3 scripts/release_archive.py zip "$archive" \
        "$dir/SerWedge.exe" "$dir/SerWedge.txt" "$dir/LICENSE" \
        "policies/SerWedge.admx=$dir/policies/SerWedge.admx" \
        "policies/en-US/SerWedge.adml=$dir/policies/en-US/SerWedge.adml" "$dir/SHA256SUMS"
    echo "package: $(wc -c < "$dir/SerWedge.exe") bytes of program in $archive" >&2

    msi="dist/SerWedge-$version-$name.msi"
    python3 scripts/msi_package.py "$dir" "$version" "$name" "$commit" "$SOURCE_DATE_EPOCH" "$msi"
    echo "package: $(wc -c < "$msi") bytes in $msi" >&2
    archives="$archives $archive"
done

set -- $versions
[ "$1" = "$2" ] || { echo "package: the products have the versions $1 and $2" >&2; exit 1; }
for archive in $archives; do echo "$archive"; done
