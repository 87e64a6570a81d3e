#!/usr/bin/env bash
# Builds the Debian package from a release build tree.
#   packaging/make-deb.sh BUILD_TREE FACTORY_BANK.fxb OUT_DIR
# Writes OUT_DIR/tarvik_<version>-1_amd64.deb and prints its path.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/packaging/common.sh"
build=$1 bank=$2 out=$3
debversion=$version-1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/tarvik
mkdir -p "$stage"

faces=() binaries=()
for face in "${linux_faces[@]}"; do
  IFS='|' read -r path folder _ name <<<"$face"
  need_face "$build" "$path"
  copy_face "$build/$path" "$stage/usr/$folder/$(basename "$path")"
  faces+=("  - $name in /usr/$folder")
done

stage_app "$build" "$stage/usr"
gzip -9n "$stage/usr/share/man/man1/tarvik.1"
# The application finds its plug-in in ../lib/tarvik: the VST one, linked.
mkdir -p "$stage/usr/lib/tarvik"
ln -s ../vst/Tarvik.so "$stage/usr/lib/tarvik/Tarvik.so"
install -D -m 0644 "$bank" "$stage/usr/share/tarvik/Tarvik Factory Bank.fxb"

doc=$stage/usr/share/doc/tarvik
stage_docs "$doc"
cp "$root/packaging/deb/copyright" "$root/licenses/Liberation-Fonts-1.07.txt" "$doc/"
install -D -m 0644 "$root/packaging/deb/doc-base" "$stage/usr/share/doc-base/tarvik-manual"
gzip -9n <"$root/CHANGELOG.md" >"$doc/changelog.gz"
{
  echo "tarvik ($debversion) unstable; urgency=medium"
  echo
  echo "  * Tarvik $version."
  echo
  echo " -- $maintainer  $(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.Debian.gz"

# Depends: what the binaries link, as dpkg-shlibdeps finds it.
while IFS= read -r -d '' file; do
  if is_elf "$file"; then binaries+=("-e$file"); fi
done < <(find "$stage" -type f -print0 | sort -z)
mkdir -p "$work/source/debian"
printf 'Source: tarvik\n\nPackage: tarvik\nArchitecture: amd64\n' >"$work/source/debian/control"
depends=$(cd "$work/source" && dpkg-shlibdeps -O "${binaries[@]}" 2>"$work/shlibdeps.log" |
          sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

normalize_tree "$stage"
mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
while IFS= read -r line; do
  if [ "$line" = @FACES@ ]; then printf '%s\n' "${faces[@]}"; else printf '%s\n' "$line"; fi
done < <(sed -e "s/@DEBVERSION@/$debversion/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
           "$root/packaging/deb/control.in") >"$stage/DEBIAN/control"
normalize_tree "$stage/DEBIAN"

mkdir -p "$out"
deb=$out/tarvik_${debversion}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
