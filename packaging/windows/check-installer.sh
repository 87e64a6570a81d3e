#!/usr/bin/env bash
# Runs the Windows installer silently under wine, in the running prefix
# ($WINEPREFIX): with the default folders, beside a plug-in of another maker,
# and again over that install with folders given on the command line. Each time the files must land
# where asked, equal to the built ones, load in the test hosts, and the
# uninstaller must leave the prefix's folders as they were. In a 32-bit
# prefix (win32) only the 32-bit DLL may be installed, in Program Files.
#   check-installer.sh win64|win32 SETUP.exe HOST32.exe HOST64.exe DLL32 DLL64
set -euo pipefail
arch=$1 setup=$2 host32=$3 host64=$4 dll32=$5 dll64=$6
wine64=${WINE64:-/usr/lib/wine/wine64}
drive=$WINEPREFIX/drive_c
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The registry as 64-bit programs see it, where the installer writes on 64-bit Windows.
if [ "$arch" = win64 ]; then reg=("$wine64" reg); else reg=(wine reg); fi
failures=0
fail() { echo "installer: $*" >&2; failures=$((failures + 1)); }

# Every folder and file of the prefix's drive but Windows' own and the temporary ones.
snapshot() {
  (cd "$drive" && find . \( -path ./windows -o -path '*/Temp' -o -path '*/AppData/Local/Microsoft' \) -prune \
                     -o -print | LC_ALL=C sort)
}

# Windows path C:\... of a path under the drive.
unix_path() { local p=${1#C:\\}; echo "$drive/${p//\\//}"; }

# scenario NAME VST2DIR64 VST2DIR32 INSTDIR [installer options...]
scenario() {
  local name=$1 dir64=$2 dir32=$3 instdir=$4 uninstaller i failed_before=$failures
  shift 4
  snapshot >"$tmp/before"
  if [ -n "${over_default:-}" ]; then
    timeout 300 wine "$setup" /S </dev/null >/dev/null 2>&1 || { fail "$name: the first installer run failed"; return; }
  fi
  timeout 300 wine "$setup" /S "$@" </dev/null >/dev/null 2>&1 || { fail "$name: the installer failed"; return; }
  if [ "$arch" = win64 ]; then
    cmp -s "$dll64" "$(unix_path "$dir64")/Tarvik64.dll" || fail "$name: Tarvik64.dll is not in $dir64 as built"
  elif [ -n "$(find "$drive" -name Tarvik64.dll)" ]; then
    fail "$name: the 64-bit DLL was installed on 32-bit Windows"
  fi
  cmp -s "$dll32" "$(unix_path "$dir32")/Tarvik.dll" || fail "$name: Tarvik.dll is not in $dir32 as built"
  for file in manual.html manual/panel.png "Tarvik Factory Bank.fxb" LICENSE.txt THIRD-PARTY.md Uninstall.exe; do
    [ -f "$(unix_path "$instdir")/$file" ] || fail "$name: no $file in $instdir"
  done
  [ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvik/Tarvik manual.lnk" ] ||
    fail "$name: no Start-menu entry for the manual"
  "${reg[@]}" query "$uninstall_key" /v QuietUninstallString </dev/null >/dev/null 2>&1 ||
    fail "$name: no entry in the installed programs"
  timeout 300 wine "$host32" check "$dir32\\Tarvik.dll" "$tmp/texts32.txt" </dev/null >"$tmp/host.log" 2>&1 ||
    { cat "$tmp/host.log" >&2; fail "$name: the 32-bit host does not load the installed Tarvik.dll"; }
  if [ "$arch" = win64 ]; then
    timeout 300 "$wine64" "$host64" check "$dir64\\Tarvik64.dll" "$tmp/texts64.txt" </dev/null >"$tmp/host.log" 2>&1 ||
      { cat "$tmp/host.log" >&2; fail "$name: the 64-bit host does not load the installed Tarvik64.dll"; }
  fi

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

# Another maker's plug-in in the default folder stays, and so does the folder.
mkdir -p "$drive/Program Files/VSTPlugins"
echo other >"$drive/Program Files/VSTPlugins/Other.dll"
if [ "$arch" = win64 ]; then
  scenario "default folders" 'C:\Program Files\VSTPlugins' 'C:\Program Files (x86)\VSTPlugins' 'C:\Program Files\Tarvik'
else
  scenario "default folders, 32-bit Windows" - 'C:\Program Files\VSTPlugins' 'C:\Program Files\Tarvik'
fi
[ -f "$drive/Program Files/VSTPlugins/Other.dll" ] || fail "another plug-in was removed"
rm -rf "$drive/Program Files/VSTPlugins"

# Installing again elsewhere moves everything: nothing stays in the first folders.
over_default=1 scenario "installed again in folders given" 'C:\Audio64' 'C:\Audio32' 'C:\Tarvik' \
  '/VST2DIR64=C:\Audio64' '/VST2DIR32=C:\Audio32' '/D=C:\Tarvik'
[ "$failures" = 0 ]
