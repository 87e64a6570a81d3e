#!/usr/bin/env bash
# lv2_validate on the bundle's Turtle files: no error and no warning.
set -euo pipefail
bundle=$1
out=$(lv2_validate "$bundle"/*.ttl 2>&1)
summary=$(grep '^Found ' <<<"$out" || true)
echo "$summary"
if [ "$summary" = "" ] || ! grep -q '^Found 0 errors' <<<"$summary" || grep -qi '^warning' <<<"$out"; then
  echo "$out" | grep -v '^Skipping file' | head -50 >&2
  exit 1
fi
