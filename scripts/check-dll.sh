#!/usr/bin/env bash
# Checks a Windows build of the plug-in: the three entry names are exported
# (or, for another format, the names given as the third argument),
# only system DLLs are imported, and no 32-byte vector move demands alignment
# (Windows keeps the stack 16-byte aligned, so an AVX spill must not).
set -euo pipefail
objdump=$1
dll=$2
expected=${3:-Main VSTPluginMain main}
dump=$("$objdump" -p "$dll")
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/{print $NF}' | sort | tr '\n' ' ')
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/{print $3}' | sort -u | tr '\n' ' ')
echo "$(basename "$dll"): exports: $exports; imports: $imports"
[ "$exports" = "$expected " ] || { echo "unexpected exports in $dll" >&2; exit 1; }
for i in $imports; do
  case "$i" in KERNEL32.dll|msvcrt.dll|USER32.dll|GDI32.dll|gdi32.dll|user32.dll|kernel32.dll) ;;
    *) echo "unexpected import $i in $dll" >&2; exit 1 ;;
  esac
done
aligned=$("$objdump" -d "$dll" | grep -E 'vmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq)[[:space:]].*%ymm' | grep -F '(' || true)
if [ -n "$aligned" ]; then
  echo "aligned 32-byte moves to memory in $dll:" >&2
  printf '%s\n' "$aligned" | head -5 >&2
  exit 1
fi
