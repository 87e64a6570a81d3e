#!/usr/bin/env bash
# Builds the Windows installer from the 32- and 64-bit build trees.
#   packaging/windows/make-installer.sh WIN32_TREE WIN64_TREE FACTORY_BANK.fxb ICON.png OUT_DIR
# Writes OUT_DIR/tarvik-<version>-setup.exe and prints its path. Each face's
# section installs its files and the uninstaller removes just those, so the
# lists of both are written here from the files themselves.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/packaging/common.sh"
win32=$(realpath "$1") win64=$(realpath "$2") bank=$(realpath "$3") icon=$4 out=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A Windows path under $Dest from the parts given, empty ones left out.
under_dest() {
  local path='$Dest' part
  for part in "$@"; do [ -n "$part" ] && path+="\\${part//\//\\}"; done
  printf '%s' "$path"
}

# Installs the file or folder $1 into $Dest as $2 (a folder's contents
# straight into $Dest when $2 is empty) and writes to the file $3 the lines
# that remove them again, folders deepest first.
emit_tree() {
  local from=$1 top=$2 removal=$3 file rel dir
  if [ -f "$from" ]; then
    printf '  SetOutPath "$Dest"\n  File "/oname=%s" "%s"\n' "$top" "$from"
    printf '    Delete "%s"\n' "$(under_dest "$top")" >>"$removal"
    return
  fi
  while IFS= read -r file; do
    rel=${file#"$from"/}
    dir=$(dirname "$rel")
    [ "$dir" = . ] && dir=
    printf '  SetOutPath "%s"\n  File "/oname=%s" "%s"\n' "$(under_dest "$top" "$dir")" "$(basename "$rel")" "$file"
    printf '    Delete "%s"\n' "$(under_dest "$top" "$rel")" >>"$removal"
  done < <(find "$from" -type f | LC_ALL=C sort)
  while IFS= read -r dir; do
    rel=${dir#"$from"}
    rel=${rel#/}
    [ -z "$top$rel" ] && continue
    printf '    RMDir "%s"\n' "$(under_dest "$top" "$rel")" >>"$removal"
  done < <(find "$from" -type d | LC_ALL=C sort -r)
}

faces_nsh=$work/faces.nsh sections=$work/sections.nsh
: >"$faces_nsh"
: >"$sections"
n=0 remove_all="" disable64=""
for face in "${windows_faces[@]}"; do
  IFS='|' read -r bits path destination name <<<"$face"
  if [ "$bits" = 64 ]; then tree=$win64; else tree=$win32; fi
  need_face "$tree" "$path"
  n=$((n + 1))
  id="$bits:$(basename "$path")"
  case $destination in
    VST2_64) destination='$Vst2Dir64'; echo "!define VST2_64_SECTION \${face_$n}" >>"$work/after.nsh"
             echo "!define VST2_64_ID \"$id\"" >>"$faces_nsh" ;;
    VST2_32) destination='$Vst2Dir32'; echo "!define VST2_32_SECTION \${face_$n}" >>"$work/after.nsh"
             echo "!define VST2_32_ID \"$id\"" >>"$faces_nsh" ;;
  esac
  removal=$work/removal-$n
  # Copied with the commit's time, which the installer keeps for each file.
  staged=$work/faces/$n/$(basename "$path")
  mkdir -p "$(dirname "$staged")"
  cp -R "$tree/$path" "$staged"
  normalize_tree "$(dirname "$staged")"
  : >"$removal"
  {
    printf 'Section "%s (%s)" face_%d\n' "$name" "$(basename "$path")" "$n"
    printf '  !insertmacro Remove_face_%d\n' "$n"
    printf '  StrCpy $Dest "%s"\n' "$destination"
    printf '  !insertmacro MakeDestination "%s"\n' "$id"
    emit_tree "$staged" "$(basename "$path")" "$removal"
    printf 'SectionEnd\n\n'
  } >>"$sections"
  {
    printf '!macro Remove_face_%d\n' "$n"
    printf '  ReadRegStr $Dest HKLM "${KEY}\\Faces" "%s"\n' "$id"
    printf '  ${If} $Dest != ""\n'
    cat "$removal"
    printf '    !insertmacro ForgetDestination "%s"\n' "$id"
    printf '  ${EndIf}\n!macroend\n\n'
  } >>"$faces_nsh"
  remove_all+="  !insertmacro Remove_face_$n"$'\n'
  if [ "$bits" = 64 ]; then
    disable64+="  !insertmacro UnselectSection \${face_$n}"$'\n'"  !insertmacro SetSectionFlag \${face_$n} \${SF_RO}"$'\n'
  fi
done
{
  printf '!macro RemoveFaces\n%s!macroend\n\n' "$remove_all"
  cat "$sections"
  printf '!macro Disable64BitFaces\n%s!macroend\n\n' "$disable64"
  cat "$work/after.nsh"
} >>"$faces_nsh"

# The manual, the licences and the bank, in $INSTDIR.
docs=$work/docs
stage_docs "$docs"
cp "$bank" "$docs/Tarvik Factory Bank.fxb"
cp "$root/CHANGELOG.md" "$docs/"
cp "$root/LICENSE" "$docs/LICENSE.txt"
cp -R "$root/licenses" "$docs/licenses"
normalize_tree "$docs"
{
  printf '!macro InstallDocs\n  StrCpy $Dest "$INSTDIR"\n'
  emit_tree "$docs" "" "$work/docs-removal"
  printf '!macroend\n\n; With $Dest set to the folder.\n!macro RemoveDocs\n'
  cat "$work/docs-removal"
  printf '!macroend\n'
} >>"$faces_nsh"

# The application's icon, for the installer and the uninstaller: Windows' small
# sizes, as uncompressed bitmaps, which carry no time stamp.
convert "$icon" -define icon:auto-resize=48,32,16 "$work/tarvik.ico"

mkdir -p "$out"
setup=$out/tarvik-$version-setup.exe
makensis -V2 -DVERSION="$version" -DVENDOR="$vendor" -DOUTFILE="$setup" -DFACES="$faces_nsh" \
  -DCOPYRIGHT="$(grep -m 1 '^Copyright' "$root/LICENSE")" -DICON="$work/tarvik.ico" \
  "$root/packaging/windows/tarvik.nsi" >"$work/makensis.log" || { cat "$work/makensis.log" >&2; exit 1; }
echo "$setup"
