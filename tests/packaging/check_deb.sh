#!/usr/bin/env bash
# Makes the .deb with cpack and checks it from the outside, as a user who installs it would see
# it. Arguments are given by tests/packaging/CMakeLists.txt. Prints what failed and exits 1.
set -euo pipefail

while [ $# -gt 0 ]; do
  case $1 in
    --cpack) cpack=$2 ;;
    --config) config=$2 ;;
    --scratch) scratch=$2 ;;
    --version) version=$2 ;;
    --soname) soname=$2 ;;
    --library) library=$2 ;;
    --cc) cc=$2 ;;
    --source) source=$2 ;;
    --window-program) window_program=$2 ;;
    *) echo "check_deb: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root"

# 1. The package is made, under the name the install instructions use.
if ! "$cpack" -G DEB --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack -G DEB failed" >&2
  exit 1
fi
shopt -s nullglob
debs=("$scratch"/out/velmoratool_"$version"_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  ls -l "$scratch/out" >&2
  echo "FAIL: expected one velmoratool_${version}_<arch>.deb, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}

# 2. Control fields; Depends is computed by dpkg-shlibdeps, so it names the C library and libusb
# with minimum versions and never the package's own libzykreader.
info=$(dpkg-deb -I "$deb")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmoratool ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
[[ $depends =~ (^|, )libc6\ \(\>=\ [0-9] ]] || fail "Depends lacks a versioned libc6: '$depends'"
[[ $depends =~ (^|, )libusb-1\.0-0\ \( ]] || fail "Depends lacks libusb-1.0-0: '$depends'"
[[ $depends == *zykreader* ]] && fail "Depends names the package's own library: '$depends'"
grep -q "shlibs" <<<"$info" || fail "no shlibs control file for libzykreader"

# 3. Exactly the installed files: programs, library, header, pkg-config file, udev rule, desktop
# entry and icon. No test program, benchmark or fuzzer.
dpkg -x "$deb" "$scratch/root"
root=$scratch/root
so=$(cd "$root" && find . -name "$soname" | sed 's|^\./||')
if [ -z "$so" ]; then
  fail "no $soname in the package"
  libdir=usr/lib
else
  libdir=$(dirname "$so")
fi
programs=(velmoractl velmora-vprinter velmora-rasterize velmora-zykwrite velmora-testchart)
if [ "$window_program" = 1 ]; then programs+=(velmoratool); fi
expected=()
for p in "${programs[@]}"; do expected+=("usr/bin/$p"); done
expected+=(usr/include/zykreader.h
  "$libdir/$library" "$libdir/$soname" "$libdir/libzykreader.so" "$libdir/pkgconfig/zykreader.pc"
  usr/lib/udev/rules.d/70-velmora.rules
  usr/share/applications/velmoratool.desktop
  usr/share/icons/hicolor/scalable/apps/velmoratool.svg)
actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "package files differ from the expected list:"
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
fi
cmp -s "$root/usr/lib/udev/rules.d/70-velmora.rules" "$source/resources/udev/70-velmora.rules" ||
  fail "the packaged udev rule is not resources/udev/70-velmora.rules"

# 4. The library carries its SONAME; the .so.N and .so links lead to the real file.
[ "$(readlink "$root/$libdir/$soname")" = "$library" ] || fail "$soname does not link to $library"
[ "$(readlink -f "$root/$libdir/libzykreader.so")" = "$(readlink -f "$root/$libdir/$library")" ] ||
  fail "libzykreader.so does not lead to $library"
readelf -d "$root/$libdir/$library" | grep -q "(SONAME).*\[$soname\]" ||
  fail "$library has no SONAME $soname"

# 5. The installed programs find libzykreader in the package (their run path points beside
# them), with no help from the environment, and run.
for p in "${programs[@]}"; do
  resolved=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/$p")
  if grep -q "not found" <<<"$resolved"; then
    fail "$p: a library is not found:"
    echo "$resolved" >&2
  fi
done
# Every program that links libzykreader loads the package's copy; velmoractl and the window
# program do.
linked=()
for p in "${programs[@]}"; do
  if readelf -d "$root/usr/bin/$p" | grep -q "(NEEDED).*\[$soname\]"; then linked+=("$p"); fi
done
for p in velmoractl velmoratool; do
  if [ -e "$root/usr/bin/$p" ] && [[ " ${linked[*]} " != *" $p "* ]]; then
    fail "$p does not link $soname"
  fi
done
for p in "${linked[@]}"; do
  zyk=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/$p" | awk -v so="$soname" '$1 == so {print $3}')
  if [ -z "$zyk" ] || [ "$(readlink -f "$zyk")" != "$(readlink -f "$root/$libdir/$library")" ]; then
    fail "$p does not load $soname from the package (got '$zyk')"
  fi
done
if help=$(env -u LD_LIBRARY_PATH "$root/usr/bin/velmoractl" --help 2>&1); then
  [[ $help == "usage: velmoractl"* ]] || fail "velmoractl --help printed: $help"
else
  fail "velmoractl --help failed: $help"
fi

# 6. zykreader.pc is valid, names the installed prefix, and a C program builds and runs against
# the package through it (header, .so link, SONAME recorded in the program).
export PKG_CONFIG_PATH=$root/$libdir/pkgconfig PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig
pkg-config --validate zykreader || fail "pkg-config --validate zykreader"
[ "$(pkg-config --variable=prefix zykreader)" = /usr ] ||
  fail "zykreader.pc prefix is '$(pkg-config --variable=prefix zykreader)', not /usr"
[ "$library" = "libzykreader.so.$(pkg-config --modversion zykreader)" ] ||
  fail "zykreader.pc version $(pkg-config --modversion zykreader) is not that of $library"
cat >"$scratch/consumer.c" <<'C'
#include <zykreader.h>
int main(void) {
  int32_t lines = -1, bitsPerPixel = -1;
  if (InitFromFile("/nonexistent/velmora/none.zyk") != 0) return 1;
  return GetInfo(0, &lines, &bitsPerPixel) ? 2 : 0;
}
C
flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 \
  pkg-config --cflags --libs zykreader)
# shellcheck disable=SC2086
if "$cc" -std=c11 -Wall -Werror -o "$scratch/consumer" "$scratch/consumer.c" \
  $flags 2>"$scratch/consumer.log"; then
  readelf -d "$scratch/consumer" | grep -q "(NEEDED).*\[$soname\]" ||
    fail "a program linked through zykreader.pc does not need $soname"
  LD_LIBRARY_PATH=$root/$libdir "$scratch/consumer" || fail "the program linked through zykreader.pc failed"
else
  cat "$scratch/consumer.log" >&2
  fail "a C program does not build with pkg-config --cflags --libs zykreader"
fi

# 7. The desktop entry is valid and its icon and program are in the package.
desktop=$root/usr/share/applications/velmoratool.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate velmoratool.desktop"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon '$icon' is not installed"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
if [ "$window_program" = 1 ] && [ ! -x "$root/usr/bin/$exec_program" ]; then
  fail "the desktop entry runs '$exec_program', which is not in usr/bin"
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packaging: $(basename "$deb") checked"
