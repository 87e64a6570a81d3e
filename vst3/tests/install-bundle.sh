#!/usr/bin/env bash
# Installs the bundle as a user would: into ~/.vst3 with the vst3-user
# component, into <prefix>/lib/vst3 with a prefix; the bundle's layout in both.
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out/home"
files="Contents/x86_64-linux/Tarvik.so Contents/Resources/moduleinfo.json"
HOME="$out/home" cmake --install "$build" --component vst3-user >/dev/null
for f in $files; do
  [ -f "$out/home/.vst3/Tarvik.vst3/$f" ] || { echo "the vst3-user install did not put $f in ~/.vst3/Tarvik.vst3" >&2; exit 1; }
done
cmake --install "$build" --prefix "$out/prefix" --component vst3 >/dev/null
for f in $files; do
  [ -f "$out/prefix/lib/vst3/Tarvik.vst3/$f" ] || { echo "prefix install did not put $f in <prefix>/lib/vst3/Tarvik.vst3" >&2; exit 1; }
done
# The module exports what hosts look up, and only that.
exports=$(nm -D --defined-only "$out/prefix/lib/vst3/Tarvik.vst3/Contents/x86_64-linux/Tarvik.so" | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')
[ "$exports" = "GetPluginFactory ModuleEntry ModuleExit " ] || { echo "unexpected exports: $exports" >&2; exit 1; }
# moduleinfo.json names the class hosts create.
grep -q '"CID": "565354535144574D74617276696B0000"' "$out/prefix/lib/vst3/Tarvik.vst3/Contents/Resources/moduleinfo.json" ||
  { echo "moduleinfo.json does not name Tarvik's class" >&2; exit 1; }
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$out/prefix/lib/vst3/Tarvik.vst3/Contents/Resources/moduleinfo.json"
echo "VST3 install locations ok"
