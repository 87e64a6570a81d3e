#!/usr/bin/env bash
# Where cmake --install --component clap puts Tarvik.clap: the user's ~/.clap
# by default, <prefix>/lib/clap when a prefix is given.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
HOME="$tmp/home" cmake --install "$build" --component clap >/dev/null
[ -f "$tmp/home/.clap/Tarvik.clap" ] || { echo "default install did not reach ~/.clap" >&2; exit 1; }
cmake --install "$build" --prefix "$tmp/prefix" --component clap >/dev/null
[ -f "$tmp/prefix/lib/clap/Tarvik.clap" ] || { echo "prefix install did not reach <prefix>/lib/clap" >&2; exit 1; }
echo "CLAP install locations ok"
