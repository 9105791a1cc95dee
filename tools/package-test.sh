#!/usr/bin/env bash
# Builds the Debian package from a build tree, has lintian check it (no errors), unpacks it into a
# scratch root (dpkg -x) and runs the unpacked zelkorctl there: `init` lays out a home in the user's
# data folder, `doctor` reports the fresh home's findings.   tools/package-test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelkor-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/deb" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/deb/zelkor_*.deb)
dpkg-deb --field "$deb" Package Version Depends | grep -q '^Depends: .*libqt6' || fail "no Qt dependency in $deb"
# The statistics charts need the Qt Charts library at run time.
dpkg-deb --field "$deb" Depends | grep -q 'libqt6charts6' || fail "no Qt Charts dependency in $deb"
lint=$(lintian --fail-on error "$deb" 2>&1) || { echo "$lint" >&2; fail "lintian found errors in $deb"; }
dpkg -x "$deb" "$scratch/root"
for f in usr/bin/zelkor usr/bin/zelkorctl usr/lib/zelkor/zelkor-updater usr/lib/zelkor/libdorvat.so.5 \
    usr/share/zelkor/template/Data/fogadat.dat usr/share/applications/zelkor.desktop \
    usr/share/metainfo/hu.zelkor.ZelKor.metainfo.xml usr/share/man/man1/zelkorctl.1.gz \
    usr/share/icons/hicolor/scalable/apps/zelkor.svg usr/share/doc/zelkor/copyright; do
    [ -e "$scratch/root/$f" ] || fail "missing in the package: /$f"
done

# No --home: an installed program keeps the home in the user's data folder.
ctl="$scratch/root/usr/bin/zelkorctl"
export HOME="$scratch/user" XDG_DATA_HOME=
unset ZELKOR_HOME ZELKOR_TEMPLATE ZELKOR_TABLES
mkdir -p "$HOME"
home=$("$ctl" init) || fail "init failed"
[ "$home" = "$HOME/.local/share/zelkor" ] || fail "init laid out $home"
for f in Zelkor.ini Data/fogadat.dat Help/index.html Help/szolgaltatasok.html; do
    [ -f "$home/$f" ] || fail "the new home lacks $f"
done
grep -q '^\[Ejelentes\]' "$home/Zelkor.ini" || fail "the new Zelkor.ini has no service sections"

set +e
out=$("$ctl" doctor)
rc=$?
set -e
echo "$out"
[ "$rc" = 1 ] || fail "doctor on a fresh home exited with $rc"
echo "$out" | grep -q '^TEENDŐ .*beépített kulcsát' || fail "doctor did not report the default key"
echo "$out" | grep -q '^rendben .*quick_check' || fail "doctor did not check the database"
echo "package test: $(basename "$deb") unpacked and working"
