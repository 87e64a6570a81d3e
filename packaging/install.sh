#!/bin/sh
# Installs Tarvik for the current user, from the folder this script is in:
# the plug-ins where hosts look in the home folder (~/.vst, ~/.lv2, ~/.vst3, ~/.clap),
# tarvik in ~/.local/bin with its desktop entry, icons and manual page, the
# factory bank and the manual in ~/.local/share/tarvik.
#   ./install.sh              install (again, over an earlier install)
#   ./install.sh --uninstall  remove what the last install put in place
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
bin=$HOME/.local/bin
record=$data/tarvik/installed-files

uninstall() {
  [ -f "$record" ] || { echo "Tarvik is not installed for $(id -un) (no $record)"; return 0; }
  # Deepest paths first, so folders are empty by the time they come.
  LC_ALL=C sort -r "$record" | while IFS= read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then rmdir "$path" 2>/dev/null || true; else rm -f "$path"; fi
  done
  rm -f "$record"
  rmdir "$data/tarvik" 2>/dev/null || true
  echo "Tarvik removed"
}

# Copies a file or folder and records every path it made.
put() {
  from=$1 to=$2
  mkdir -p "$(dirname "$to")"
  rm -rf "$to"
  cp -R "$from" "$to"
  find "$to" >>"$record.new"
}

case "${1:-}" in
  --uninstall) uninstall; exit 0 ;;
  "") ;;
  *) echo "usage: $0 [--uninstall]" >&2; exit 2 ;;
esac

[ -f "$record" ] && uninstall >/dev/null
mkdir -p "$data/tarvik"
: >"$record.new"
for folder in "$here"/plugins/*; do
  for face in "$folder"/*; do
    put "$face" "$HOME/.$(basename "$folder")/$(basename "$face")"
    echo "$(basename "$face") -> ~/.$(basename "$folder")"
  done
done
put "$here/bin/tarvik" "$bin/tarvik"
# tarvik finds its plug-in in ../lib/tarvik: the VST one just installed.
mkdir -p "$HOME/.local/lib/tarvik"
ln -sf "$HOME/.vst/Tarvik.so" "$HOME/.local/lib/tarvik/Tarvik.so"
echo "$HOME/.local/lib/tarvik/Tarvik.so" >>"$record.new"
echo "$HOME/.local/lib/tarvik" >>"$record.new"
mkdir -p "$data/applications"
sed "s|^Exec=tarvik|Exec=$bin/tarvik|" "$here/share/applications/tarvik.desktop" >"$data/applications/tarvik.desktop"
echo "$data/applications/tarvik.desktop" >>"$record.new"
for icon in "$here"/share/icons/hicolor/*/apps/tarvik.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  put "$icon" "$data/icons/hicolor/$size/apps/tarvik.png"
done
put "$here/share/man/man1/tarvik.1" "$data/man/man1/tarvik.1"
put "$here/Tarvik Factory Bank.fxb" "$data/tarvik/Tarvik Factory Bank.fxb"
put "$here/doc" "$data/tarvik/doc"
mv "$record.new" "$record"
echo "tarvik -> $bin (the desktop entry, icons and manual page in $data)"
case ":$PATH:" in *":$bin:"*) ;; *) echo "Note: $bin is not on your PATH" ;; esac
echo "Tarvik is installed; rescan plug-ins in your hosts. To remove it: $0 --uninstall"
