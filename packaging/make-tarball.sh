#!/usr/bin/env bash
# Builds the Linux archive from a release build tree: the faces, tarvik, its
# desktop files, the factory bank, the manual and install.sh for per-user folders.
#   packaging/make-tarball.sh BUILD_TREE FACTORY_BANK.fxb OUT_DIR
# Writes OUT_DIR/tarvik-<version>-linux-x86_64.tar.gz and prints its path.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/packaging/common.sh"
build=$1 bank=$2 out=$3
name=tarvik-$version-linux-x86_64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir -p "$stage"

for face in "${linux_faces[@]}"; do
  IFS='|' read -r path _ userfolder _ <<<"$face"
  need_face "$build" "$path"
  copy_face "$build/$path" "$stage/plugins/${userfolder#.}/$(basename "$path")"
done
stage_app "$build" "$stage"
cp "$bank" "$stage/Tarvik Factory Bank.fxb"
stage_docs "$stage/doc"
cp -R "$root/LICENSE" "$root/CHANGELOG.md" "$root/licenses" "$stage/doc/"
install -m 0755 "$root/packaging/install.sh" "$stage/install.sh"
sed "s/@VERSION@/$version/" "$root/packaging/README-linux.txt" >"$stage/README.txt"

normalize_tree "$stage"
mkdir -p "$out"
tarball=$out/$name.tar.gz
tar -C "$work" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -cf - "$name" | gzip -9n >"$tarball"
echo "$tarball"
