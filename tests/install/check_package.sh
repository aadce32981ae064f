#!/bin/sh
# Makes the Debian package with scripts/package, or checks it as Debian
# would.
#
#   check_package.sh build SOURCE_DIR BUILD_DIR OUT_DIR
#   check_package.sh contents OUT_DIR VERSION
#   check_package.sh lintian OUT_DIR
#   check_package.sh reproducible SOURCE_DIR BUILD_DIR OUT_DIR SECOND_OUT_DIR
#
# build makes the package from a Release tree BUILD_DIR into OUT_DIR;
# contents reads its fields, files and programs (VERSION is the project's);
# lintian runs lintian on it; reproducible makes it again from the same tree
# and compares. A check prints what is wrong and exits 1; one that cannot
# run here says why and exits 77.
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The one package in the folder $1.
package_in() {
    set -- "$1"/wrenfold_*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "not one package in the folder: $*"
    echo "$1"
}

build() {
    rm -f "$3"/wrenfold_*.deb
    "$1/scripts/package" --build-dir "$2" --output-dir "$3" || fail "scripts/package failed"
}

# The time that every entry of the package carries: what scripts/package
# takes for SOURCE_DATE_EPOCH.
source_time() {
    if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$1" log -1 --format=%ct
    else
        dpkg-parsechangelog -l "$1/dist/debian/changelog" -STimestamp
    fi
}

check=$1
case $check in
build)
    build "$2" "$3" "$4"
    ;;
contents)
    deb=$(package_in "$2") version=$3
    field() { dpkg-deb -f "$deb" "$1"; }
    # The version: the project's, and the changelog's Debian revision.
    dpkg-deb -x "$deb" "$scratch/root"
    root=$scratch/root
    revision=$(gzip -dc "$root/usr/share/doc/wrenfold/changelog.Debian.gz" | sed -n '1s/^wrenfold (\([^)]*\)).*/\1/p')
    [ "$(field Version)" = "$revision" ] || fail "the package's version $(field Version) is not the changelog's $revision"
    case $revision in
        "$version"-?*) ;;
        *) fail "the changelog's version $revision is not $version with a Debian revision" ;;
    esac
    [ "$(field Homepage)" = "https://wrenfold.org/" ] || fail "no Homepage field"
    ar t "$deb" | grep -qx 'data.tar.xz' || fail "the data are not compressed with xz: $(ar t "$deb" | tr '\n' ' ')"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$root/usr/share/doc/wrenfold/copyright" || fail "usr/share/doc/wrenfold/copyright is not machine-readable"
    grep -q '^License: GPL-3+$' "$root/usr/share/doc/wrenfold/copyright" || fail "the copyright file names no GPL-3+"
    [ -f "$root/usr/share/wrenfold/wrenfold-guide.html" ] || fail "no user guide in usr/share/wrenfold"
    [ "$(readlink "$root/usr/share/doc/wrenfold/wrenfold-guide.html")" = ../../wrenfold/wrenfold-guide.html ] ||
        fail "usr/share/doc/wrenfold/wrenfold-guide.html is no link to the guide"
    grep -qx 'ExecStart=/usr/bin/wrenfold-cli publish --all' "$root/usr/lib/systemd/user/wrenfold-publish.service" ||
        fail "the service does not run /usr/bin/wrenfold-cli publish --all"
    # Both programs answer with the project's version.
    for program in wrenfold wrenfold-cli; do
        said=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/$program" --version) ||
            fail "$program --version failed"
        [ "$said" = "$program $version" ] || fail "$program --version says \"$said\", not \"$program $version\""
    done
    # Hardened as Debian builds: position-independent, read-only relocations
    # bound at start, no RUNPATH, the checked functions of _FORTIFY_SOURCE
    # and the stack protector.
    for program in wrenfold wrenfold-cli; do
        file=$root/usr/bin/$program
        readelf -h "$file" | grep -q 'Type:.*DYN' || fail "$program is not position-independent"
        readelf -lW "$file" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
        readelf -dW "$file" | grep -q 'FLAGS.*BIND_NOW' || fail "$program does not bind at start (-z now)"
        ! readelf -dW "$file" | grep -q -e RPATH -e RUNPATH || fail "$program has a RUNPATH or RPATH"
        symbols=$(readelf --dyn-syms -W "$file")
        printf '%s\n' "$symbols" | grep -q '__[a-z]*_chk' || fail "$program calls no checked function (_FORTIFY_SOURCE)"
        printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' || fail "$program has no stack protector"
    done
    ;;
lintian)
    if ! command -v lintian >/dev/null 2>&1; then
        echo "SKIP: lintian is not installed"
        exit 77
    fi
    deb=$(package_in "$2")
    # Every tag it shows, with the informational ones; an error or a warning
    # fails the check.
    lintian --display-info --fail-on none "$deb" >"$scratch/out" 2>&1 || {
        cat "$scratch/out"
        fail "lintian did not run through"
    }
    cat "$scratch/out"
    ! grep -q '^[EW]: ' "$scratch/out" || fail "lintian reported errors or warnings on $(basename "$deb")"
    ;;
reproducible)
    first=$(package_in "$4")
    # The programs are newer now than when the first package was made: their
    # times must not reach the package.
    touch "$3/src/wrenfold" "$3/src/wrenfold-cli"
    build "$2" "$3" "$5"
    second=$(package_in "$5")
    cmp -s "$first" "$second" || fail "two packages from the same sources differ: $first and $second"
    # Every time in the package is the time of the sources, none the time of
    # a run: the ar members, and the entries of the control and data archives.
    epoch=$(source_time "$2")
    expected=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
    members=$(TZ=UTC ar tv "$second" | awk '{ print $4, $5, $6, $7 }' | sort -u)
    [ "$members" = "$(TZ=UTC date -d "@$epoch" '+%b %e %H:%M %Y' | sed 's/  */ /g')" ] ||
        fail "the package's members carry another time than $expected: $members"
    for part in --ctrl-tarfile --fsys-tarfile; do
        times=$(dpkg-deb "$part" "$second" | TZ=UTC tar -tv --full-time | awk '{ print $4, substr($5, 1, 5) }' | sort -u)
        [ "$times" = "$expected" ] || fail "dpkg-deb $part: entries carry other times than $expected: $times"
    done
    ;;
*)
    fail "unknown check $check"
    ;;
esac
