#!/usr/bin/env bash
# Qtractor's own plug-in scanner (Debian's qtractor), headless, on the CLAP
# binary: it must find one plug-in with no audio input and two output
# channels, one note input, the 59 parameters and the program as inputs, and
# the GUI and real-time flags. Exit 77 (skipped) when the scanner is missing.
set -euo pipefail
clap=$1
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "qtractor_plugin_scan is not installed"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A sanitized build's plug-in needs its runtime loaded first in the scanner.
runtime=$(ldd "$clap" | awk '/lib(a|ub)san/ {print $3}' | tr '\n' ' ')
out=$(echo "CLAP:$clap" | LD_PRELOAD="$runtime" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" HOME="$home" \
  XDG_CONFIG_HOME="$home" timeout 60 "$scanner")
echo "$out"
[ "$(printf '%s\n' "$out" | grep -c '^CLAP|')" = 1 ] || { echo "expected one CLAP plug-in" >&2; exit 1; }
IFS='|' read -r kind name audio midi params flags path _ <<<"$(printf '%s\n' "$out" | grep '^CLAP|')"
[ "$name" = Tarvik ] || { echo "name: $name" >&2; exit 1; }
[ "$audio" = 0:2 ] || { echo "audio channels in:out $audio, expected 0:2" >&2; exit 1; }
[ "$midi" = 1:0 ] || { echo "note ports in:out $midi, expected 1:0" >&2; exit 1; }
[ "$params" = 60:0 ] || { echo "parameters in:out $params, expected 60:0 (59 and the program)" >&2; exit 1; }
case ",$flags," in *,GUI,*) ;; *) echo "no GUI flag in $flags" >&2; exit 1 ;; esac
case ",$flags," in *,RT,*) ;; *) echo "no RT flag in $flags" >&2; exit 1 ;; esac
[ "$path" = "$clap" ] || { echo "path: $path" >&2; exit 1; }
echo "qtractor's scanner accepts $clap"
