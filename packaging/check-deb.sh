#!/usr/bin/env bash
# Installs the Debian package on this machine with apt-get, checks that every
# file is in place, that hosts find the plug-ins in the system folders with
# no search path of their own, that tarvik runs and its manual page covers
# its options, then purges it and checks that nothing of it stays. A package
# left installed by an earlier run is purged first.
#   packaging/check-deb.sh tarvik_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/packaging/faces.sh"
deb=$(realpath "$1")
version=$(dpkg-deb -f "$deb" Version)
version=${version%-*}
tmp=$(mktemp -d)
apt() {
  env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -q "$@" >"$tmp/apt.log" 2>&1 ||
    { cat "$tmp/apt.log" >&2; return 1; }
}
purge() { if dpkg -s tarvik >/dev/null 2>&1; then apt purge tarvik; fi; }
trap 'purge || true; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "deb: $*" >&2; failures=$((failures + 1)); }

purge
# What the package holds, and which of its folders exist without it.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^\.\?$' | LC_ALL=C sort >"$tmp/manifest"
while IFS= read -r path; do [ -e "$path" ] && echo "$path"; done <"$tmp/manifest" >"$tmp/existing"

apt install --no-install-recommends "$deb"
echo "deb: installed $(basename "$deb")"
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || fail "$path is missing"
done <"$tmp/manifest"
dpkg --verify tarvik || fail "installed files differ from the package"
for face in "${linux_faces[@]}"; do
  IFS='|' read -r path folder _ name <<<"$face"
  [ -e "/usr/$folder/$(basename "$path")" ] || fail "no $name face in /usr/$folder"
done

env -u LV2_PATH lv2ls | grep -qx 'urn:morvath-audio:tarvik' || fail "lv2ls does not find urn:morvath-audio:tarvik"

# Ardour: a fresh home, no search paths; the scanners write the cache entries
# that its plug-in list then reads. The installed files carry the commit's
# time, older than the cache as Ardour needs.
home=$tmp/home
mkdir -p "$home"
ardour_env=(env -u LXVST_PATH -u LV2_PATH -u VST3_PATH HOME="$home" XDG_CONFIG_HOME="$home/.config"
            XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run")
mkdir -p "$home/run" && chmod 0700 "$home/run"
plugins=(lxvst 1363433293 lv2 urn:morvath-audio:tarvik)
"${ardour_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f /usr/lib/vst/Tarvik.so \
  >"$tmp/scan.log" 2>&1 || { cat "$tmp/scan.log" >&2; fail "Ardour's VST scanner fails on /usr/lib/vst/Tarvik.so"; }
# The VST 3 scanner exits with 0 on a module it cannot load too: its word is in the log.
"${ardour_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner /usr/lib/vst3/Tarvik.vst3 \
  >"$tmp/scan.log" 2>&1 || true
grep -q 'Found Plugin: Tarvik$' "$tmp/scan.log" ||
  { cat "$tmp/scan.log" >&2; fail "Ardour's VST3 scanner does not find Tarvik in /usr/lib/vst3/Tarvik.vst3"; }
plugins+=(vst3 Tarvik)
"${ardour_env[@]}" timeout 300 ardour7-lua "$root/packaging/check-ardour.lua" "$tmp/session" "${plugins[@]}" \
  </dev/null >"$tmp/ardour.log" 2>&1 || fail "Ardour does not find every installed plug-in"
grep '^ardour:' "$tmp/ardour.log" || cat "$tmp/ardour.log" >&2
# Qtractor's scanner answers a CLAP file with one line a plug-in it found.
echo "CLAP:/usr/lib/clap/Tarvik.clap" |
  "${ardour_env[@]}" timeout 120 /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan >"$tmp/qtractor.log" 2>&1 || true
grep -q '^CLAP|Tarvik|' "$tmp/qtractor.log" ||
  { cat "$tmp/qtractor.log" >&2; fail "Qtractor's scanner does not find /usr/lib/clap/Tarvik.clap"; }

[ "$(tarvik --version)" = "tarvik $version" ] || fail "tarvik --version says '$(tarvik --version)', not tarvik $version"
# tarvik plays with its installed plug-in: its ports appear on a dummy JACK server.
server=tarvik-deb-check-$$
jackd -n "$server" -d dummy -r 48000 -p 256 </dev/null >"$tmp/jackd.log" 2>&1 &
jackd_pid=$!
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
if timeout 20 jack_wait -w >/dev/null 2>&1; then
  "${ardour_env[@]}" tarvik --no-gui --name tarvik-deb </dev/null >"$tmp/tarvik.log" 2>&1 &
  tarvik_pid=$!
  for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -q '^tarvik-deb:' && break
    sleep 0.1
  done
  jack_lsp 2>/dev/null | grep -q '^tarvik-deb:' || { cat "$tmp/tarvik.log" >&2; fail "tarvik shows no JACK ports"; }
  kill "$tarvik_pid" 2>/dev/null || true
  wait "$tarvik_pid" 2>/dev/null || true
else
  cat "$tmp/jackd.log" >&2
  fail "the dummy JACK server did not start"
fi
kill "$jackd_pid" 2>/dev/null || true
wait "$jackd_pid" 2>/dev/null || true
unset JACK_DEFAULT_SERVER JACK_NO_START_SERVER
man=$(zcat /usr/share/man/man1/tarvik.1.gz | sed 's/\\-/-/g')
! grep -o -E '@[A-Z_]+@' <<<"$man" || fail "the manual page keeps a placeholder"
for option in $(tarvik --help | grep -o -E '^ +--?[a-z-]+' | tr -d ' '); do
  grep -q -e "$option" <<<"$man" || fail "the manual page does not describe $option"
done
grep -q -E "^Exec=tarvik( |$)" /usr/share/applications/tarvik.desktop || fail "the desktop entry does not start tarvik"
cmp -s /usr/lib/tarvik/Tarvik.so /usr/lib/vst/Tarvik.so || fail "tarvik's plug-in is not the installed one"

apt purge tarvik
while IFS= read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then grep -qxF "$path" "$tmp/existing" || fail "$path stays after purge"; fi
done <"$tmp/manifest"
dpkg-query -W tarvik >/dev/null 2>&1 && fail "dpkg still knows the package after purge"
[ "$failures" = 0 ] && echo "deb: installed, found by hosts, run and purged without a trace"
[ "$failures" = 0 ]
