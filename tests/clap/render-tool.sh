#!/usr/bin/env bash
# tarvik-render with --plugin Tarvik.clap: a program, a parameter and the
# voice count set through either face save the same bank and sound the same;
# a bank loads into both alike, and a state passes through the CLAP face
# unchanged.
set -euo pipefail
render=$1 clap=$2 vst=$3 song=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
settings=(--program 5 --set Flt-Frq=0.3 --polyphony 8 --format wav24 --tail 1)
"$render" --quiet --plugin "$clap" "${settings[@]}" --save-state "$tmp/clap.fxb" "$song" "$tmp/clap.wav" 2>/dev/null
"$render" --quiet --plugin "$vst" "${settings[@]}" --save-state "$tmp/vst.fxb" "$song" "$tmp/vst.wav" 2>/dev/null
cmp "$tmp/clap.fxb" "$tmp/vst.fxb" || { echo "the faces save the same settings otherwise" >&2; exit 1; }
cmp "$tmp/clap.wav" "$tmp/vst.wav" || { echo "the faces sound otherwise with the same settings" >&2; exit 1; }
"$render" --quiet --plugin "$clap" --state "$tmp/vst.fxb" --format wav24 --tail 1 "$song" "$tmp/clap2.wav" 2>/dev/null
"$render" --quiet --plugin "$vst" --state "$tmp/vst.fxb" --format wav24 --tail 1 "$song" "$tmp/vst2.wav" 2>/dev/null
cmp "$tmp/clap2.wav" "$tmp/vst2.wav" || { echo "the faces sound otherwise from the same bank" >&2; exit 1; }
"$render" --quiet --plugin "$vst" --state "$tmp/clap.fxb" --save-state "$tmp/vst.chunk" --tail 0 "$song" "$tmp/a.wav"
"$render" --quiet --plugin "$clap" --state "$tmp/vst.chunk" --save-state "$tmp/clap.chunk" --tail 0 "$song" "$tmp/b.wav"
cmp "$tmp/vst.chunk" "$tmp/clap.chunk" || { echo "the state changed on its way through the CLAP face" >&2; exit 1; }
"$render" --plugin "$clap" --list --program "Motor Bass" >"$tmp/list.txt"
grep -q "^60 parameters:" "$tmp/list.txt" && grep -q "^96 programs (current" "$tmp/list.txt" ||
  { cat "$tmp/list.txt" >&2; exit 1; }
if "$render" --quiet --plugin "$clap" --program "No Such Program" "$song" "$tmp/c.wav" 2>"$tmp/error.txt"; then
  echo "an unknown program was accepted" >&2; exit 1
fi
grep -q "unknown program 'No Such Program'" "$tmp/error.txt"
echo "tarvik-render drives the CLAP face"
