#!/usr/bin/env bash
# Set-up, build, demo, tests and Windows cross-builds for Tarvik on Debian 12.
#   scripts/tarvik.sh demo     install what is missing, build, install the plug-in, render the demo
#   scripts/tarvik.sh test     install what is missing, build and run the whole test suite
#   scripts/tarvik.sh windows  cross-build the 32- and 64-bit Windows DLLs, check them under wine and
#                              compare their rendering with the Linux build bit for bit
#   scripts/tarvik.sh deps     only install the Debian packages
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build_type=${TARVIK_BUILD_TYPE:-Release}
werror=${TARVIK_WERROR:-OFF}

packages=(build-essential cmake pkg-config git python3 libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev amsynth libstb-dev fonts-liberation libx11-dev libxtst-dev
          xvfb xdotool imagemagick)
windows_packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

configure_native() {
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE="$build_type" -DTARVIK_WERROR="$werror" "$@"
}

cmd_deps() {
  install_packages "${packages[@]}"
}

cmd_demo() {
  cmd_deps
  configure_native -DTARVIK_BUILD_TESTS=OFF
  cmake --build "$root/build" -j "$jobs"
  cmake --install "$root/build" --component plugin
  local out="$root/demo.wav"
  "$root/build/tools/render/tarvik-render" --program "Lucid Dreams" --gain -8 "$root/examples/demo.mid" "$out"
  echo "Tarvik is installed in $HOME/.vst; the demo is rendered to $out"
}

cmd_test() {
  cmd_deps
  configure_native -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=ON
  cmake --build "$root/build" -j "$jobs"
  ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 900
}

# Wine runs the Windows test host headless, in a private prefix under the
# build tree. Its server and services are started with stdio on /dev/null: a
# captured pipe they inherit would never close.
wine_packages=(wine wine32:i386 wine64)
wine64=/usr/lib/wine/wine64  # Debian's `wine` re-execs this for 64-bit programs, slowly

install_wine() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    # install_packages updates the lists whenever something is missing, as wine32:i386 now is.
  fi
  install_packages "${wine_packages[@]}"
}

start_wine() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$(dirname "$WINEPREFIX")"
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1
  # A server still running (wineboot's, or one left by an interrupted run) is
  # not persistent: let it save the prefix and go, then start ours.
  timeout 60 wineserver -w </dev/null >/dev/null 2>&1 || wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1
}

stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k </dev/null >/dev/null 2>&1 || true
}

# Runs one step; on failure names it (the tool has printed its reason) and fails.
step() {
  local name=$1; shift
  "$@" || { echo "windows: $name failed" >&2; return 1; }
}

cmd_windows() {
  local started=$SECONDS
  cmd_deps
  install_packages "${windows_packages[@]}"
  install_wine

  local bits objdump dll dir
  for bits in 32 64; do
    dir="$root/build-win$bits"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTARVIK_WERROR="$werror" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw$bits.cmake" -DTARVIK_BUILD_TESTS=OFF
    cmake --build "$dir" -j "$jobs" --target Tarvik tarvik-wintest
    if [ "$bits" = 32 ]; then objdump=i686-w64-mingw32-objdump; dll=Tarvik.dll
    else objdump=x86_64-w64-mingw32-objdump; dll=Tarvik64.dll; fi
    "$root/scripts/check-dll.sh" "$objdump" "$dir/plugin/$dll"
  done
  # The Linux build to compare with: the native tree's own options are kept.
  configure_native
  cmake --build "$root/build" -j "$jobs" --target Tarvik tarvik-wintest
  echo "windows: built in $((SECONDS - started)) s"

  local out="$root/build-wine"
  local linux_host="$root/build/tests/windows/tarvik-wintest" linux_so="$root/build/plugin/Tarvik.so"
  local host32="$root/build-win32/tests/windows/tarvik-wintest.exe" dll32="$root/build-win32/plugin/Tarvik.dll"
  local host64="$root/build-win64/tests/windows/tarvik-wintest.exe" dll64="$root/build-win64/plugin/Tarvik64.dll"
  mkdir -p "$out"
  start_wine "$out/prefix"
  trap stop_wine EXIT
  echo "windows: wine ready after $((SECONDS - started)) s"

  step "host checks (Linux)" "$linux_host" check "$linux_so" "$out/texts-linux.txt"
  step "host checks (32-bit DLL)" wine "$host32" check "$dll32" "$out/texts-win32.txt"
  step "host checks (64-bit DLL)" "$wine64" "$host64" check "$dll64" "$out/texts-win64.txt"
  local build
  for build in win32 win64; do
    step "text answers (Linux against $build)" diff -u "$out/texts-linux.txt" "$out/texts-$build.txt"
  done

  # The three suites render in parallel; each writes its own file.
  local pids=()
  "$linux_host" suite "$linux_so" "$out/suite-linux.raw" & pids+=($!)
  wine "$host32" suite "$dll32" "$out/suite-win32.raw" & pids+=($!)
  "$wine64" "$host64" suite "$dll64" "$out/suite-win64.raw" & pids+=($!)
  local pid failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" = 0 ] || { echo "windows: rendering a suite failed" >&2; return 1; }
  for build in win32 win64; do
    step "render suite (Linux against $build)" "$linux_host" compare "$out/suite-linux.raw" "$out/suite-$build.raw"
  done
  rm -f "$out"/suite-*.raw
  stop_wine
  trap - EXIT
  echo "windows: all checks passed in $((SECONDS - started)) s"
}

case "${1:-}" in
  deps) cmd_deps ;;
  demo) cmd_demo ;;
  test) cmd_test ;;
  windows) cmd_windows ;;
  *) sed -n '2,8p' "$0"; exit 2 ;;
esac
