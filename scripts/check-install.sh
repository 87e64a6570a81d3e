#!/usr/bin/env bash
# Checks where cmake --install puts a plug-in: the user's ~/.FORMAT by default,
# <prefix>/lib/FORMAT when a prefix is given.
#   check-install.sh BUILD [COMPONENT NAME FORMAT]   (default: plugin Tarvik.so vst)
set -euo pipefail
build=$1 component=${2:-plugin} name=${3:-Tarvik.so} format=${4:-vst}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
HOME="$tmp/home" cmake --install "$build" --component "$component" >/dev/null
[ -e "$tmp/home/.$format/$name" ] || { echo "default install did not reach ~/.$format" >&2; exit 1; }
cmake --install "$build" --prefix "$tmp/prefix" --component "$component" >/dev/null
[ -e "$tmp/prefix/lib/$format/$name" ] || { echo "prefix install did not reach <prefix>/lib/$format" >&2; exit 1; }
echo "install locations of $name ok"
