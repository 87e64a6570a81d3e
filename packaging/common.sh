# Helpers the packaging scripts share; sourced, with $root set to the source tree.
# shellcheck source=faces.sh
source "$root/packaging/faces.sh"

version=$(sed -n 's/^project(Tarvik VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
vendor="Morvath Audio"
maintainer="$vendor <packages@morvath-audio.example>"

# Every timestamp inside a package is the commit's, so two builds of one commit agree.
: "${SOURCE_DATE_EPOCH:?packaging needs SOURCE_DATE_EPOCH (the commit time)}"
export SOURCE_DATE_EPOCH

# Copies a face (a file or a bundle folder) and strips the ELF files in it of
# symbols and of the sections that carry compiler versions.
copy_face() {
  local from=$1 to=$2 file
  mkdir -p "$(dirname "$to")"
  cp -R "$from" "$to"
  while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
      strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
      chmod 0644 "$file"
    fi
  done < <(find "$to" -type f -print0)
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
