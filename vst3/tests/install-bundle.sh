#!/usr/bin/env bash
# Installs the bundle as a user would (the bundle's layout in ~/.vst3 and
# <prefix>/lib/vst3), then checks what hosts read from it.
set -euo pipefail
"$(dirname "$0")/../../tests/support/install-bundle.sh" "$1" "$2" vst3 Tarvik.vst3 \
  Contents/x86_64-linux/Tarvik.so Contents/Resources/moduleinfo.json
bundle="$2/prefix/lib/vst3/Tarvik.vst3"
# The module exports what hosts look up, and only that.
exports=$(nm -D --defined-only "$bundle/Contents/x86_64-linux/Tarvik.so" | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')
[ "$exports" = "GetPluginFactory ModuleEntry ModuleExit " ] || { echo "unexpected exports: $exports" >&2; exit 1; }
# moduleinfo.json names the class hosts create.
grep -q '"CID": "565354535144574D74617276696B0000"' "$bundle/Contents/Resources/moduleinfo.json" ||
  { echo "moduleinfo.json does not name Tarvik's class" >&2; exit 1; }
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$bundle/Contents/Resources/moduleinfo.json"
echo "VST3 install locations ok"
