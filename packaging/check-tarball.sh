#!/usr/bin/env bash
# Unpacks the Linux archive and runs its install.sh for a fresh user: the
# plug-ins in the home folder's plug-in folders, where lv2ls finds the bundle
# with no search path, tarvik runnable with its plug-in; then
# install.sh --uninstall must leave no file behind.
#   packaging/check-tarball.sh tarvik-<version>-linux-x86_64.tar.gz
set -euo pipefail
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
for face in "$folder"/plugins/*/*; do
  installed="$home/.$(basename "$(dirname "$face")")/$(basename "$face")"
  diff -r "$face" "$installed" >/dev/null || fail "$installed is not the archive's $(basename "$face")"
done
as_user lv2ls | grep -qx 'urn:morvath-audio:tarvik' || fail "lv2ls does not find the bundle in ~/.lv2"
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
