#!/usr/bin/env bash
# Installs a bundle as a user would: into ~/.FORMAT with the FORMAT-user
# component, into <prefix>/lib/FORMAT with a prefix; checks that each of
# FILES lands in both.
# Usage: install-bundle.sh BUILD OUT FORMAT BUNDLE FILES...
set -euo pipefail
build=$1
out=$2
format=$3
bundle=$4
shift 4
rm -rf "$out"
mkdir -p "$out/home"
HOME="$out/home" cmake --install "$build" --component "$format-user" >/dev/null
for f in "$@"; do
  [ -f "$out/home/.$format/$bundle/$f" ] || { echo "the $format-user install did not put $f in ~/.$format/$bundle" >&2; exit 1; }
done
cmake --install "$build" --prefix "$out/prefix" --component "$format" >/dev/null
for f in "$@"; do
  [ -f "$out/prefix/lib/$format/$bundle/$f" ] || { echo "prefix install did not put $f in <prefix>/lib/$format/$bundle" >&2; exit 1; }
done
