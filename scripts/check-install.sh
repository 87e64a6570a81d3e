#!/usr/bin/env bash
# Checks where cmake --install puts the plug-in: the user's ~/.vst by default,
# <prefix>/lib/vst when a prefix is given.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
HOME="$tmp/home" cmake --install "$build" --component plugin >/dev/null
[ -f "$tmp/home/.vst/Tarvik.so" ] || { echo "default install did not reach ~/.vst" >&2; exit 1; }
cmake --install "$build" --prefix "$tmp/prefix" --component plugin >/dev/null
[ -f "$tmp/prefix/lib/vst/Tarvik.so" ] || { echo "prefix install did not reach <prefix>/lib/vst" >&2; exit 1; }
echo "install locations ok"
