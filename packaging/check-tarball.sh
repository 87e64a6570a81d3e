#!/usr/bin/env bash
# Unpacks the Linux archive and runs its install.sh for a fresh user: the
# plug-ins in the home folder's plug-in folders, where lv2ls, Ardour's VST 3
# scanner and Qtractor's CLAP scanner find them with no search path, tarvik
# runnable with its plug-in; then
# install.sh --uninstall must leave no file behind.
#   packaging/check-tarball.sh tarvik-<version>-linux-x86_64.tar.gz
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/packaging/faces.sh"
tarball=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "tarball: $*" >&2; failures=$((failures + 1)); }

tar -C "$tmp" -xzf "$tarball"
folder=$(echo "$tmp"/tarvik-*)
home=$tmp/home
mkdir -p "$home"
as_user() { env -u LV2_PATH -u XDG_DATA_HOME HOME="$home" "$@"; }
as_user "$folder/install.sh" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "install.sh failed"; }
for face in "${linux_faces[@]}"; do
  IFS='|' read -r path _ userfolder name <<<"$face"
  installed=$home/$userfolder/$(basename "$path")
  diff -r "$folder/plugins/${userfolder#.}/$(basename "$path")" "$installed" >/dev/null 2>&1 ||
    fail "the $name face is not in ~/$userfolder as the archive has it"
done
as_user lv2ls | grep -qx 'urn:morvath-audio:tarvik' || fail "lv2ls does not find the bundle in ~/.lv2"
# The scanners' caches and settings go outside the home folder, which must end empty.
scan=(env XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config")
as_user "${scan[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  /usr/lib/ardour7/ardour-vst3-scanner "$home/.vst3/Tarvik.vst3" >"$tmp/scan.log" 2>&1 || true
# It exits with 0 on a module it cannot load too: its word is in the log.
grep -q 'Found Plugin: Tarvik$' "$tmp/scan.log" ||
  { cat "$tmp/scan.log" >&2; fail "Ardour's VST3 scanner does not find Tarvik in ~/.vst3/Tarvik.vst3"; }
echo "CLAP:$home/.clap/Tarvik.clap" | as_user "${scan[@]}" timeout 120 /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan \
  >"$tmp/qtractor.log" 2>&1 || true
grep -q '^CLAP|Tarvik|' "$tmp/qtractor.log" ||
  { cat "$tmp/qtractor.log" >&2; fail "Qtractor's scanner does not find ~/.clap/Tarvik.clap"; }
"$home/.local/bin/tarvik" --version | grep -q '^tarvik ' || fail "tarvik --version does not run"
[ "$(realpath "$home/.local/lib/tarvik/Tarvik.so")" = "$(realpath "$home/.vst/Tarvik.so")" ] ||
  fail "tarvik does not find the installed plug-in"
grep -q -E "^Exec=$home/.local/bin/tarvik( |$)" "$home/.local/share/applications/tarvik.desktop" ||
  fail "the desktop entry does not start the installed tarvik"
[ -f "$home/.local/share/tarvik/Tarvik Factory Bank.fxb" ] || fail "no factory bank in ~/.local/share/tarvik"

as_user "$folder/install.sh" >/dev/null || fail "installing again over the first install failed"
as_user "$folder/install.sh" --uninstall >/dev/null || fail "install.sh --uninstall failed"
left=$(find "$home" ! -type d)
[ -z "$left" ] || fail "files stay after --uninstall: $left"
[ "$failures" = 0 ] && echo "tarball: installed for a user, found, run and removed"
[ "$failures" = 0 ]
