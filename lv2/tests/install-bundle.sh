#!/usr/bin/env bash
# Installs the bundle as a user would: into ~/.lv2 with the lv2-user
# component, into <prefix>/lib/lv2 with a prefix (the one the lilv tests
# load from).
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out/home"
files="manifest.ttl Tarvik.ttl presets.ttl Tarvik-lv2.so Tarvik-lv2-ui.so"
HOME="$out/home" cmake --install "$build" --component lv2-user >/dev/null
for f in $files; do
  [ -f "$out/home/.lv2/Tarvik.lv2/$f" ] || { echo "the lv2-user install did not put $f in ~/.lv2/Tarvik.lv2" >&2; exit 1; }
done
cmake --install "$build" --prefix "$out/prefix" --component lv2 >/dev/null
for f in $files; do
  [ -f "$out/prefix/lib/lv2/Tarvik.lv2/$f" ] || { echo "prefix install did not put $f in <prefix>/lib/lv2/Tarvik.lv2" >&2; exit 1; }
done
echo "LV2 install locations ok"
