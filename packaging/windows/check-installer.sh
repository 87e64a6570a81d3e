#!/usr/bin/env bash
# Runs the Windows installer silently under wine, in the running prefix
# ($WINEPREFIX): with the default folders, beside plug-ins of another maker,
# and again over that install with folders given on the command line. Each
# time every face of packaging/faces.sh must land where hosts look, equal to
# the built one, and load from there in the test hosts; the uninstaller must
# leave the prefix's folders as they were. In a 32-bit prefix (win32) only the
# 32-bit files may be installed, in Program Files.
#   check-installer.sh win64|win32 SETUP.exe WIN32_TREE WIN64_TREE
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/packaging/faces.sh"
arch=$1 setup=$2 win32=$3 win64=$4
wine64=${WINE64:-/usr/lib/wine/wine64}
drive=$WINEPREFIX/drive_c
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The registry as 64-bit programs see it, where the installer writes on 64-bit Windows.
if [ "$arch" = win64 ]; then
  reg=("$wine64" reg)
  common64='C:\Program Files\Common Files' common32='C:\Program Files (x86)\Common Files'
else
  reg=(wine reg)
  common64='' common32='C:\Program Files\Common Files'
fi
failures=0
fail() { echo "installer: $*" >&2; failures=$((failures + 1)); }

# Every folder and file of the prefix's drive but Windows' own and the temporary ones.
snapshot() {
  (cd "$drive" && find . \( -path ./windows -o -path '*/Temp' -o -path '*/AppData/Local/Microsoft' \) -prune \
                     -o -print | LC_ALL=C sort)
}

# Windows path C:\... of a path under the drive.
unix_path() { local p=${1#C:\\}; echo "$drive/${p//\\//}"; }

# Loads the installed face $2 (a Windows path) in the test host of $1 bits:
# a DLL through the host checks, a VST 3 bundle playing a note, a CLAP file
# rendering the suite. Prints the command's output to $3.
load_face() {
  local bits=$1 file=$2 log=$3 host run
  if [ "$bits" = 64 ]; then host=$win64/tests/windows/tarvik-wintest.exe run=("$wine64")
  else host=$win32/tests/windows/tarvik-wintest.exe run=(wine); fi
  case $file in
    *.dll) run+=("$host" check "$file") ;;
    *.vst3) run+=("$host" bench "$file" 44100 1 0.1) ;;
    *.clap) run+=("$host" suite "$file" "$log.raw") ;;
  esac
  timeout 300 "${run[@]}" </dev/null >"$log" 2>&1
}

# scenario NAME VST2DIR64 VST2DIR32 INSTDIR [installer options...]
scenario() {
  local name=$1 dir64=$2 dir32=$3 instdir=$4 uninstaller i failed_before=$failures
  local face bits path destination label tree installed loads=() pid
  shift 4
  snapshot >"$tmp/before"
  if [ -n "${over_default:-}" ]; then
    timeout 300 wine "$setup" /S </dev/null >/dev/null 2>&1 || { fail "$name: the first installer run failed"; return; }
  fi
  timeout 300 wine "$setup" /S "$@" </dev/null >/dev/null 2>&1 || { fail "$name: the installer failed"; return; }
  for face in "${windows_faces[@]}"; do
    IFS='|' read -r bits path destination label <<<"$face"
    if [ "$bits" = 64 ]; then tree=$win64; else tree=$win32; fi
    case $destination in
      VST2_64) destination=$dir64 ;;
      VST2_32) destination=$dir32 ;;
      \$COMMONFILES64*) destination=$common64${destination#\$COMMONFILES64} ;;
      \$COMMONFILES32*) destination=$common32${destination#\$COMMONFILES32} ;;
    esac
    [ "$arch" = win32 ] && [ "$bits" = 64 ] && continue
    installed="$destination\\$(basename "$path")"
    if ! diff -r "$tree/$path" "$(unix_path "$installed")" >/dev/null 2>&1; then
      fail "$name: $label is not in $destination as built"
      continue
    fi
    load_face "$bits" "$installed" "$tmp/load-${#loads[@]}" &
    loads+=("$!|$label|$installed")
  done
  if [ "$arch" = win32 ] && [ -n "$(find "$drive" -name Tarvik64.dll -o -name x86_64-win)" ]; then
    fail "$name: 64-bit files were installed on 32-bit Windows"
  fi
  # The hosts load the installed faces side by side.
  for i in "${!loads[@]}"; do
    IFS='|' read -r pid label installed <<<"${loads[$i]}"
    wait "$pid" || { cat "$tmp/load-$i" >&2; fail "$name: the test host does not load $label from $installed"; }
  done
  rm -f "$tmp"/load-*
  for file in manual.html manual/panel.png "Tarvik Factory Bank.fxb" LICENSE.txt THIRD-PARTY.md Uninstall.exe; do
    [ -f "$(unix_path "$instdir")/$file" ] || fail "$name: no $file in $instdir"
  done
  [ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvik/Tarvik manual.lnk" ] ||
    fail "$name: no Start-menu entry for the manual"
  "${reg[@]}" query "$uninstall_key" /v QuietUninstallString </dev/null >/dev/null 2>&1 ||
    fail "$name: no entry in the installed programs"

  # The uninstaller runs a copy of itself and returns at once: wait for its work.
  uninstaller=$(unix_path "$instdir")/Uninstall.exe
  timeout 300 wine "$instdir\\Uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "$name: the uninstaller failed"
  for i in $(seq 600); do
    [ -e "$uninstaller" ] || [ -d "$(unix_path "$instdir")" ] || break
    sleep 0.1
  done
  sleep 1
  snapshot >"$tmp/after"
  diff "$tmp/before" "$tmp/after" >"$tmp/diff" || { cat "$tmp/diff" >&2; fail "$name: uninstalling left the folders changed"; }
  ! "${reg[@]}" query "$uninstall_key" </dev/null >/dev/null 2>&1 || fail "$name: the installed-programs entry stays"
  [ "$failures" = "$failed_before" ] && echo "installer: $name: installed, loaded and removed"
}

# Other makers' plug-ins in the folders Tarvik shares stay, and so do the folders.
others=("Program Files/VSTPlugins/Other.dll" "Program Files/Common Files/VST3/Other.vst3/Contents/x86-win/Other.vst3"
        "Program Files/Common Files/CLAP/Other.clap")
for other in "${others[@]}"; do
  mkdir -p "$drive/$(dirname "$other")"
  echo other >"$drive/$other"
done
if [ "$arch" = win64 ]; then
  scenario "default folders" 'C:\Program Files\VSTPlugins' 'C:\Program Files (x86)\VSTPlugins' 'C:\Program Files\Tarvik'
else
  scenario "default folders, 32-bit Windows" - 'C:\Program Files\VSTPlugins' 'C:\Program Files\Tarvik'
fi
for other in "${others[@]}"; do
  [ -f "$drive/$other" ] || fail "another maker's $other was removed"
done
rm -rf "$drive/Program Files/VSTPlugins" "$drive/Program Files/Common Files/VST3" "$drive/Program Files/Common Files/CLAP"

# Installing again elsewhere moves everything: nothing stays in the first folders.
over_default=1 scenario "installed again in folders given" 'C:\Audio64' 'C:\Audio32' 'C:\Tarvik' \
  '/VST2DIR64=C:\Audio64' '/VST2DIR32=C:\Audio32' '/D=C:\Tarvik'
[ "$failures" = 0 ]
