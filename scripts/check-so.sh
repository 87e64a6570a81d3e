#!/usr/bin/env bash
# Checks the Linux build of the plug-in: exactly the three entry names are
# exported, and it needs no C++ runtime beside the system's C library.
set -euo pipefail
so=$1
exports=$(nm -D --defined-only "$so" | awk '$2 ~ /^[TtWwVv]$/ {print $3}' | sort | tr '\n' ' ')
echo "$(basename "$so"): exports: $exports"
[ "$exports" = "Main VSTPluginMain main " ] || { echo "unexpected exports in $so" >&2; exit 1; }
if readelf -d "$so" | grep -q 'libstdc++'; then echo "$so links libstdc++ dynamically" >&2; exit 1; fi
