#!/usr/bin/env bash
# Checks where cmake --install puts the plug-ins: under the prefix, whatever
# the prefix (also the configure-time default), and in the user's ~/.vst,
# ~/.lv2 and ~/.clap only for the plugin-user, lv2-user and clap-user
# components, never under sudo.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
default_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
failures=0

# check WHAT EXPECTED-FILES -- COMMAND...: the command succeeds, the files exist, and
# nothing lands in the home folder unless a listed file is there.
check() {
  local what=$1 files=$2
  shift 3
  rm -rf "$tmp/home" "$tmp/dest" "$tmp/prefix"
  mkdir -p "$tmp/home"
  if ! env HOME="$tmp/home" "$@" >"$tmp/log" 2>&1; then
    echo "$what: the install failed: $(tail -1 "$tmp/log")" >&2
    failures=$((failures + 1))
    return
  fi
  for f in $files; do
    [ -e "$tmp/$f" ] || { echo "$what: no $f" >&2; failures=$((failures + 1)); }
  done
  case " $files " in
    *" home/"*) ;;
    *) [ -z "$(ls -A "$tmp/home")" ] || { echo "$what: wrote into the home folder" >&2; failures=$((failures + 1)); } ;;
  esac
}

vst=lib/vst/Tarvik.so
lv2=lib/lv2/Tarvik.lv2/manifest.ttl
check "a prefix" "prefix/$vst prefix/$lv2" -- \
  sh -c "cmake --install '$build' --component plugin --prefix '$tmp/prefix' &&
         cmake --install '$build' --component lv2 --prefix '$tmp/prefix'"
check "the default prefix named" "dest$default_prefix/$vst dest$default_prefix/$lv2" -- \
  sh -c "DESTDIR='$tmp/dest' cmake --install '$build' --component plugin --prefix '$default_prefix' &&
         DESTDIR='$tmp/dest' cmake --install '$build' --component lv2 --prefix '$default_prefix'"
check "no prefix" "dest$default_prefix/$vst dest$default_prefix/$lv2" -- \
  env DESTDIR="$tmp/dest" cmake --install "$build"
check "the user's folders" "home/.vst/Tarvik.so home/.lv2/Tarvik.lv2/manifest.ttl" -- \
  sh -c "cmake --install '$build' --component plugin-user && cmake --install '$build' --component lv2-user"

# The CLAP plug-in, where it is built, by the same rules.
user_components="plugin-user lv2-user"
if [ -e "$build/clap/Tarvik.clap" ]; then
  check "CLAP under a prefix" "prefix/lib/clap/Tarvik.clap" -- \
    cmake --install "$build" --component clap --prefix "$tmp/prefix"
  check "CLAP in the user's folder" "home/.clap/Tarvik.clap" -- cmake --install "$build" --component clap-user
  user_components+=" clap-user"
fi

# Under sudo the user's folders are refused, and root's home is left alone.
for component in $user_components; do
  rm -rf "$tmp/home" && mkdir -p "$tmp/home"
  if env HOME="$tmp/home" SUDO_USER=player cmake --install "$build" --component $component >"$tmp/log" 2>&1; then
    echo "$component under sudo: installed" >&2
    failures=$((failures + 1))
  fi
  grep -q "run it without sudo" "$tmp/log" || { echo "$component under sudo: $(tail -1 "$tmp/log")" >&2; failures=$((failures + 1)); }
  [ -z "$(ls -A "$tmp/home")" ] || { echo "$component under sudo: wrote into the home folder" >&2; failures=$((failures + 1)); }
done

[ $failures -eq 0 ] || exit 1
echo "install locations ok"
