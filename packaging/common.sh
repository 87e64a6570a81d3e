# Helpers the packaging scripts share; sourced, with $root set to the source tree.
# shellcheck source=faces.sh
source "$root/packaging/faces.sh"

version=$(sed -n 's/^project(Tarvik VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
vendor="Morvath Audio"
maintainer="$vendor <packages@morvath-audio.example>"

# Every timestamp inside a package is the commit's, so two builds of one commit agree.
: "${SOURCE_DATE_EPOCH:?packaging needs SOURCE_DATE_EPOCH (the commit time)}"
export SOURCE_DATE_EPOCH

is_elf() {
  [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]
}

# Without symbols and without the sections that carry compiler versions.
strip_elf() {
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$1"
}

# Fails the package when the build tree $1 lacks the face $2 (its path there).
need_face() {
  [ -e "$1/$2" ] || { echo "packaging: no $2 in $1 (every face of packaging/faces.sh is required)" >&2; exit 1; }
}

# Copies a face (a file or a bundle folder), its ELF files stripped.
copy_face() {
  local from=$1 to=$2 file
  mkdir -p "$(dirname "$to")"
  cp -R "$from" "$to"
  while IFS= read -r -d '' file; do
    if is_elf "$file"; then
      strip_elf "$file"
      chmod 0644 "$file"
    fi
  done < <(find "$to" -type f -print0)
}

# The standalone under the prefix $2: bin/tarvik, its desktop entry, icons
# and manual page (share/man/man1/tarvik.1).
stage_app() {
  local build=$1 prefix=$2 icon size
  install -D -m 0755 "$build/app/tarvik" "$prefix/bin/tarvik"
  strip_elf "$prefix/bin/tarvik"
  install -D -m 0644 "$build/app/tarvik.desktop" "$prefix/share/applications/tarvik.desktop"
  for icon in "$build"/app/icons/tarvik-*.png; do
    size=$(basename "$icon" .png)
    size=${size#tarvik-}
    install -D -m 0644 "$icon" "$prefix/share/icons/hicolor/${size}x$size/apps/tarvik.png"
  done
  mkdir -p "$prefix/share/man/man1"
  sed "s/@VERSION@/$version/" "$root/packaging/tarvik.1" >"$prefix/share/man/man1/tarvik.1"
}

# The documents every package carries: the manual as a page with its pictures
# and the third-party notices.
stage_docs() {
  local to=$1
  mkdir -p "$to"
  /usr/bin/python3 "$root/packaging/manual-html.py" "$root/docs/manual.md" "$to" "$version"
  cp "$root/THIRD-PARTY.md" "$to/"
}

# Fixed modes and the commit's time on every file and folder of a staged tree.
normalize_tree() {
  local tree=$1
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f ! -perm -u+x -exec chmod 0644 {} +
  find "$tree" -type f -perm -u+x -exec chmod 0755 {} +
  find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
