#!/usr/bin/env bash
# Set-up, build, demo, tests and Windows cross-builds for Tarvik on Debian 12.
#   scripts/tarvik.sh demo     install what is missing, build, install the plug-in, render the demo
#   scripts/tarvik.sh test     install what is missing, build and run the whole test suite
#   scripts/tarvik.sh windows  cross-build the 32- and 64-bit Windows DLLs and check their exports
#   scripts/tarvik.sh deps     only install the Debian packages
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build_type=${TARVIK_BUILD_TYPE:-Release}
werror=${TARVIK_WERROR:-OFF}

packages=(build-essential cmake pkg-config git python3 libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev amsynth)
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
  cmake --install "$root/build"
  local out="$root/demo.wav"
  "$root/build/tools/render/tarvik-render" --program "Lucid Dreams" "$root/examples/demo.mid" "$out"
  echo "Tarvik is installed in $HOME/.vst; the demo is rendered to $out"
}

cmd_test() {
  cmd_deps
  configure_native -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=ON
  cmake --build "$root/build" -j "$jobs"
  ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 900
}

cmd_windows() {
  install_packages "${windows_packages[@]}"
  local bits objdump dll
  for bits in 32 64; do
    cmake -S "$root" -B "$root/build-win$bits" -DCMAKE_BUILD_TYPE=Release -DTARVIK_WERROR="$werror" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw$bits.cmake" -DTARVIK_BUILD_TESTS=OFF
    cmake --build "$root/build-win$bits" -j "$jobs" --target Tarvik
    if [ "$bits" = 32 ]; then objdump=i686-w64-mingw32-objdump; dll=Tarvik.dll
    else objdump=x86_64-w64-mingw32-objdump; dll=Tarvik64.dll; fi
    "$root/scripts/check-dll.sh" "$objdump" "$root/build-win$bits/plugin/$dll"
  done
}

case "${1:-}" in
  deps) cmd_deps ;;
  demo) cmd_demo ;;
  test) cmd_test ;;
  windows) cmd_windows ;;
  *) sed -n '2,7p' "$0"; exit 2 ;;
esac
