#!/usr/bin/env bash
# Set-up, build, demo, tests and Windows cross-builds for Tarvik on Debian 12.
#   scripts/tarvik.sh demo     install what building and playing need, build, install the plug-ins
#                              (VST, LV2 and CLAP), render the demo
#   scripts/tarvik.sh test     install what is missing (test tools too), build and run the whole test suite
#   scripts/tarvik.sh windows  cross-build the 32- and 64-bit Windows DLLs, check them under wine,
#                              compare their rendering with the Linux build bit for bit, and work
#                              their editor in a window under Xvfb against the Linux panel, and run
#                              the host-habits scenarios on all three builds with their editors in
#                              real windows
#   scripts/tarvik.sh package  build the Debian package into dist/ and check it with lintian
#   scripts/tarvik.sh release  build dist/: the .deb, the Windows installer, the Linux archive,
#                              the changelog's entry and SHA256SUMS, reproducibly
#   scripts/tarvik.sh package-check  build the release, install and remove each package (the
#                              .deb on this machine, the installer under wine), build it again
#                              in other folders and compare
#   scripts/tarvik.sh web      build the web page (build/web) and serve it on http://127.0.0.1:8000/
#   scripts/tarvik.sh format   check that every C++ source is laid out as .clang-format says
#   scripts/tarvik.sh deps     only install the Debian packages
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${TARVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}  # TARVIK_JOBS caps it on a shared machine
build_type=${TARVIK_BUILD_TYPE:-Release}
werror=${TARVIK_WERROR:-OFF}

packages=(build-essential cmake pkg-config git python3 libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev amsynth libstb-dev fonts-liberation libx11-dev libxtst-dev
          xvfb xdotool imagemagick lv2-dev sordi lilv-utils liblilv-dev jalv jackd2 libjack-jackd2-dev)
packages+=(ardour)  # the host tests run Ardour 7's headless session tools
packages+=(dpf-source qtractor)  # the VST 3 and CLAP headers; the CLAP face's test runs Qtractor's plug-in scanner
# What building the plug-in, the LV2 bundle, the application and the tools and playing the demo need: a
# subset of the above.
build_packages=(build-essential cmake pkg-config libsndfile1-dev libstb-dev fonts-liberation libx11-dev lv2-dev
                libjack-jackd2-dev dpf-source)  # dpf-source: the VST 3 and CLAP headers
# The web page: Debian's clang 14 for wasm32 with its C and C++ libraries; its tests drive Debian's
# Chromium headless from Node (puppeteer-core, installed by the tests into build/web-node).
web_packages=(clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32)
packages+=("${web_packages[@]}" chromium)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)  # a Node of its own keeps its npm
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

# The layout is clang-format 14's (Debian 12); a reformatting commit is listed
# in .git-blame-ignore-revs so blame skips it. Included .inc fragments are
# data tables laid out one row a record, outside its reach.
cmd_format() {
  install_packages clang-format
  local file differing=()
  while IFS= read -r file; do
    clang-format --style=file "$root/$file" | cmp -s - "$root/$file" || differing+=("$file")
  done < <(git -C "$root" ls-files '*.cpp' '*.h' '*.c')
  if [ ${#differing[@]} -gt 0 ]; then
    echo "format: ${#differing[@]} file(s) differ from their clang-format layout (clang-format -i FILE):" >&2
    printf '  %s\n' "${differing[@]}" >&2
    return 1
  fi
  echo "format: every C++ source is laid out as .clang-format says"
}

cmd_demo() {
  install_packages "${build_packages[@]}"
  configure_native -DTARVIK_BUILD_TESTS=OFF
  cmake --build "$root/build" -j "$jobs"
  # The user's own plug-in folders, named explicitly: a plain install goes under the prefix.
  cmake --install "$root/build" --component plugin-user
  cmake --install "$root/build" --component lv2-user
  cmake --install "$root/build" --component vst3-user
  cmake --install "$root/build" --component clap-user
  local out="$root/demo.wav"
  "$root/build/tools/render/tarvik-render" --program "Lucid Dreams" "$root/examples/demo.mid" "$out"
  echo "Tarvik is installed in $HOME/.vst (VST), $HOME/.vst3 (VST 3), $HOME/.clap (CLAP) and $HOME/.lv2 (LV2); the demo is rendered to $out"
}

cmd_test() {
  cmd_deps
  configure_native -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=ON
  cmake --build "$root/build" -j "$jobs"
  ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 900
}

# Python's server is enough: the page needs no headers of its own (no shared memory).
cmd_web() {
  install_packages "${build_packages[@]}" "${web_packages[@]}"
  configure_native -DTARVIK_BUILD_WEB=ON
  cmake --build "$root/build" -j "$jobs" --target tarvik_web
  echo "web: serving $root/build/web on http://127.0.0.1:8000/ (Ctrl+C stops)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$root/build/web"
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

# The Windows part's build trees: $base (native), $base-win32, $base-win64,
# $base-wine (prefix and results), $base-release. TARVIK_BUILD_BASE moves
# them, e.g. for a second checkout's own trees.
base=${TARVIK_BUILD_BASE:-$root/build}

# Runs one step; on failure names it (the tool has printed its reason) and
# counts it, so one run reports every failing step.
failed_steps=() step_label=windows
step() {
  local name=$1; shift
  "$@" || { echo "$step_label: $name failed" >&2; failed_steps+=("$name"); }
}

# The panel bitmaps must be BITMAP resources 104, 106, 107, 109, 110..114, 118
# (100 %), the same numbers plus 1000 (150 %) and plus 2000 (200 %).
panel_bitmap_ids="104 106 107 109 110 111 112 113 114 118"
check_resources() {
  local windres=$1 dll=$2 ids
  ids=$("$windres" -i "$dll" -O rc | awk '$2 == "BITMAP" || ($2 == "2" && $4 == "RT_BITMAP") {print $1}' |
        sort -n | tr '\n' ' ')
  echo "$(basename "$dll"): bitmap resources: $ids"
  local want="" offset id
  for offset in 0 1000 2000; do
    for id in $panel_bitmap_ids; do want+="$((id + offset)) "; done
  done
  [ "$ids" = "$want" ] || { echo "missing panel bitmaps in $dll" >&2; return 1; }
}

# Cross-builds both DLLs and checks their exports, imports and resources, in
# $1-win32 and $1-win64 ($base-win32 and $base-win64 by default).
build_windows() {
  install_packages "${windows_packages[@]}"
  local trees=${1:-$base} bits prefix dll tree arch
  for bits in 32 64; do
    tree=$trees-win$bits
    cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DTARVIK_WERROR="$werror" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw$bits.cmake" -DTARVIK_BUILD_TESTS=OFF \
      -DCMAKE_C_FLAGS="$(prefix_map_flags "$tree")" -DCMAKE_CXX_FLAGS="$(prefix_map_flags "$tree")"
    cmake --build "$tree" -j "$jobs" --target Tarvik Tarvik_clap tarvik-wintest tarvik_vst3
    if [ "$bits" = 32 ]; then prefix=i686-w64-mingw32; dll=Tarvik.dll; arch=x86-win
    else prefix=x86_64-w64-mingw32; dll=Tarvik64.dll; arch=x86_64-win; fi
    "$root/scripts/check-dll.sh" "$prefix-objdump" "$tree/plugin/$dll"
    check_resources "$prefix-windres" "$tree/plugin/$dll"
    "$root/scripts/check-dll.sh" "$prefix-objdump" "$tree/clap/Tarvik.clap" clap_entry
    check_resources "$prefix-windres" "$tree/clap/Tarvik.clap"
    # The VST 3 bundle's module: the same imports and resources.
    "$root/scripts/check-dll.sh" "$prefix-objdump" "$tree/vst3/Tarvik.vst3/Contents/$arch/Tarvik.vst3" \
      "ExitDll GetPluginFactory InitDll"
    check_resources "$prefix-windres" "$tree/vst3/Tarvik.vst3/Contents/$arch/Tarvik.vst3"
  done
}

# A virtual X display for the editor runs, started as a plain command with
# its pid kept; it picks a free display number and writes it to the file.
# The screen has room for the panel at 200 %.
xvfb_pid=
start_xvfb() {
  local numberfile=$1 i
  rm -f "$numberfile"
  Xvfb -displayfd 5 -screen 0 1600x900x24 -nolisten tcp -noreset 5>"$numberfile" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for i in $(seq 100); do
    grep -q . "$numberfile" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "windows: Xvfb did not start" >&2
  return 1
}

# Wine goes first: its explorer, still connected, would see the display break.
stop_all() {
  stop_wine
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=
}

cmd_windows() {
  local started=$SECONDS
  cmd_deps
  install_wine
  build_windows
  # The Linux build to compare with: the native tree's own options are kept.
  cmake -S "$root" -B "$base" -DCMAKE_BUILD_TYPE="$build_type" -DTARVIK_WERROR="$werror"
  cmake --build "$base" -j "$jobs" --target Tarvik Tarvik_clap tarvik-wintest tarvik_vst3
  echo "windows: built in $((SECONDS - started)) s"

  local out="$base-wine"
  local linux_host="$base/tests/windows/tarvik-wintest" linux_so="$base/plugin/Tarvik.so"
  local host32="$base-win32/tests/windows/tarvik-wintest.exe" dll32="$base-win32/plugin/Tarvik.dll"
  local host64="$base-win64/tests/windows/tarvik-wintest.exe" dll64="$base-win64/plugin/Tarvik64.dll"
  local vst3_32="$base-win32/vst3/Tarvik.vst3" vst3_64="$base-win64/vst3/Tarvik.vst3"
  mkdir -p "$out"
  trap stop_all EXIT
  start_wine "$out/prefix"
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
  # The CLAP builds render the same suite, to the VST 2.4 face's samples.
  "$linux_host" suite "$base/clap/Tarvik.clap" "$out/suite-clap-linux.raw" & pids+=($!)
  wine "$host32" suite "$base-win32/clap/Tarvik.clap" "$out/suite-clap-win32.raw" & pids+=($!)
  "$wine64" "$host64" suite "$base-win64/clap/Tarvik.clap" "$out/suite-clap-win64.raw" & pids+=($!)
  # The VST 3 bundles, through the host kit's VST 3 hosting, against the same Linux suite.
  wine "$host32" suite "$vst3_32" "$out/suite-vst3-win32.raw" & pids+=($!)
  "$wine64" "$host64" suite "$vst3_64" "$out/suite-vst3-win64.raw" & pids+=($!)
  local pid rendered=0
  for pid in "${pids[@]}"; do wait "$pid" || rendered=1; done
  if [ "$rendered" = 0 ]; then
    for build in win32 win64 clap-linux clap-win32 clap-win64 vst3-win32 vst3-win64; do
      step "render suite (Linux against $build)" "$linux_host" compare "$out/suite-linux.raw" "$out/suite-$build.raw"
    done
  else
    step "rendering the suites" false
  fi
  rm -f "$out"/suite-*.raw
  echo "windows: host checks and suites done after $((SECONDS - started)) s"

  # The editor, worked with window messages in a real window under Xvfb,
  # must draw what the native build draws offscreen, pixel for pixel, and
  # set the same values, at 100 % and at 200 % (chosen in the panel's
  # menu, which keeps it in the settings file). DISPLAY is given to these
  # runs only. The headless runs left a wine desktop without a display: a
  # new server starts a new one, on the first window.
  local display picture zoom
  rm -f "$out"/editor-*.bmp "$out"/editor-*.txt
  rm -rf "$out/config-linux" "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Tarvik
  for zoom in 100 200; do
    step "editor at $zoom % (Linux, offscreen)" env XDG_CONFIG_HOME="$out/config-linux" \
      "$linux_host" editor built-in "$out/editor-linux-$zoom" "$out/editor-linux-$zoom.txt" "$zoom"
  done
  stop_wine
  wineserver -w </dev/null >/dev/null 2>&1 || true
  if start_xvfb "$out/xvfb-display"; then
    display=:$(head -n 1 "$out/xvfb-display")
    wineserver -p </dev/null >/dev/null 2>&1
    for zoom in 100 200; do
      step "editor at $zoom % (32-bit DLL, $display)" env DISPLAY="$display" timeout 120 \
        wine "$host32" editor "$dll32" "$out/editor-win32-$zoom" "$out/editor-win32-$zoom.txt" "$zoom"
      step "editor at $zoom % (64-bit DLL, $display)" env DISPLAY="$display" timeout 120 \
        "$wine64" "$host64" editor "$dll64" "$out/editor-win64-$zoom" "$out/editor-win64-$zoom.txt" "$zoom"
      # The VST 3 bundles' panels, as a VST 3 host's view shows them.
      step "editor at $zoom % (VST 3, 32-bit, $display)" env DISPLAY="$display" timeout 120 \
        wine "$host32" editor "$vst3_32" "$out/editor-vst3-win32-$zoom" "$out/editor-vst3-win32-$zoom.txt" "$zoom"
      step "editor at $zoom % (VST 3, 64-bit, $display)" env DISPLAY="$display" timeout 120 \
        "$wine64" "$host64" editor "$vst3_64" "$out/editor-vst3-win64-$zoom" "$out/editor-vst3-win64-$zoom.txt" \
        "$zoom"
    done
    # Hosts' habits, the editors in real windows: X11 for the Linux build, Win32 under wine.
    step "host habits (Linux, $display)" env DISPLAY="$display" timeout 300 "$linux_host" habits "$linux_so"
    step "host habits (32-bit DLL, $display)" env DISPLAY="$display" timeout 300 wine "$host32" habits "$dll32"
    step "host habits (64-bit DLL, $display)" env DISPLAY="$display" timeout 300 \
      "$wine64" "$host64" habits "$dll64"
    step "CLAP host habits (Linux, $display)" env DISPLAY="$display" timeout 300 \
      "$linux_host" habits "$base/clap/Tarvik.clap"
    step "CLAP host habits (32-bit, $display)" env DISPLAY="$display" timeout 300 \
      wine "$host32" habits "$base-win32/clap/Tarvik.clap"
    step "CLAP host habits (64-bit, $display)" env DISPLAY="$display" timeout 300 \
      "$wine64" "$host64" habits "$base-win64/clap/Tarvik.clap"
    step "host habits (VST 3, Linux, $display)" env DISPLAY="$display" timeout 300 \
      "$linux_host" habits "$base/vst3/Tarvik.vst3"
    step "host habits (VST 3, 32-bit, $display)" env DISPLAY="$display" timeout 300 wine "$host32" habits "$vst3_32"
    step "host habits (VST 3, 64-bit, $display)" env DISPLAY="$display" timeout 300 \
      "$wine64" "$host64" habits "$vst3_64"
  else
    step "starting Xvfb" false
  fi
  stop_all
  trap - EXIT
  for build in win32 win64 vst3-win32 vst3-win64; do
    for zoom in 100 200; do
      step "editor values at $zoom % (Linux against $build)" \
        diff -u "$out/editor-linux-$zoom.txt" "$out/editor-$build-$zoom.txt"
      for picture in drag key key-lost popup; do
        step "editor picture $picture at $zoom % (Linux against $build)" "$linux_host" compare-pictures \
          "$out/editor-linux-$zoom-$picture.bmp" "$out/editor-$build-$zoom-$picture.bmp"
      done
    done
  done

  if [ ${#failed_steps[@]} -gt 0 ]; then
    echo "windows: ${#failed_steps[@]} step(s) failed after $((SECONDS - started)) s:" >&2
    printf '  %s\n' "${failed_steps[@]}" >&2
    return 1
  fi
  echo "windows: all checks passed in $((SECONDS - started)) s"
}

# What building the packages needs (checking them needs the test tools and wine too).
package_packages=(dpkg-dev lintian python3-markdown nsis imagemagick)

# Release builds leave no build path in the binaries, so two builds of one
# commit in different folders give the same bytes.
prefix_map_flags() {
  echo "-ffile-prefix-map=$root=. -ffile-prefix-map=$1=build"
}

# The native faces, the application and the renderer in a release tree of
# their own: hardened, with no fallback to the build tree's plug-in. The web
# page is no part of the packages.
build_release_tree() {
  local tree=$1 flags
  flags="$(prefix_map_flags "$tree") -fstack-protector-strong -D_FORTIFY_SOURCE=2"
  cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DTARVIK_WERROR="$werror" \
    -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_TOOLS=ON -DTARVIK_BUILD_WEB=OFF -DTARVIK_APP_BUILD_TREE_PLUGIN=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" -DCMAKE_SHARED_LINKER_FLAGS="-Wl,-z,relro,-z,now" \
    -DCMAKE_MODULE_LINKER_FLAGS="-Wl,-z,relro,-z,now" >/dev/null
  cmake --build "$tree" -j "$jobs"
  "$root/scripts/check-so.sh" "$tree/plugin/Tarvik.so"
}

# The factory bank as the plug-in holds it at start, as a standard bank file.
write_factory_bank() {
  local tree=$1 out=$2
  "$tree/tools/render/tarvik-render" --plugin "$tree/plugin/Tarvik.so" --list --save-state "$out" >/dev/null
}

# Packages are stamped with the commit's time (or the SOURCE_DATE_EPOCH given).
commit_time() {
  echo "${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
}

# The Debian package from a release tree into $2, checked by lintian.
make_deb() {
  local tree=$1 out=$2 deb
  write_factory_bank "$tree" "$tree/Tarvik Factory Bank.fxb"
  deb=$(SOURCE_DATE_EPOCH=$(commit_time) "$root/packaging/make-deb.sh" "$tree" "$tree/Tarvik Factory Bank.fxb" "$out")
  lint_deb "$deb"
}

# Errors fail; warnings are listed in packaging/lintian-kept.txt with the
# reason each is kept, and any other one fails too.
lint_deb() {
  local report tag unexpected=0
  report=$(lintian --pedantic --tag-display-limit 0 "$1" 2>&1 | grep -v 'running with root privileges' || true)
  [ -z "$report" ] || printf '%s\n' "$report"
  while read -r tag; do
    grep -q "^$tag " "$root/packaging/lintian-kept.txt" || { echo "lintian: $tag is not expected" >&2; unexpected=1; }
  done < <(printf '%s\n' "$report" | awk '$1 ~ /^[EW]:$/ {print $3}' | sort -u)
  if printf '%s\n' "$report" | grep -q '^E:'; then echo "lintian: errors in $1" >&2; return 1; fi
  return "$unexpected"
}

cmd_package() {
  install_packages "${build_packages[@]}" "${package_packages[@]}"
  build_release_tree "$base-release"
  mkdir -p "$root/dist"
  make_deb "$base-release" "$root/dist"
  ls -l "$root"/dist/*.deb
}

# Every tree a release is made of: the native one, $1-release, and the
# Windows ones, $1-win32 and $1-win64, with every face they build.
build_release_trees() {
  build_windows "$1"
  cmake --build "$1-win32" -j "$jobs"
  cmake --build "$1-win64" -j "$jobs"
  build_release_tree "$1-release"
}

# The release from the trees $1-* into $2: the .deb, the Linux archive, the
# Windows installer, the changelog's entry and the checksums.
make_release() {
  local tree=$1-release out=$2 version
  rm -rf "$out"
  mkdir -p "$out"
  make_deb "$tree" "$out"
  SOURCE_DATE_EPOCH=$(commit_time) "$root/packaging/make-tarball.sh" "$tree" "$tree/Tarvik Factory Bank.fxb" "$out" >/dev/null
  SOURCE_DATE_EPOCH=$(commit_time) "$root/packaging/windows/make-installer.sh" "$1-win32" "$1-win64" \
    "$tree/Tarvik Factory Bank.fxb" "$tree/app/icons/tarvik-256.png" "$out" >/dev/null
  version=$(sed -n 's/^project(Tarvik VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  {
    echo "# Tarvik $version"
    awk -v v="$version" '/^## / {on = ($2 == v); next} on' "$root/CHANGELOG.md"
  } >"$out/CHANGES-$version.md"
  (cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
     xargs -d '\n' sha256sum >SHA256SUMS)
}

# Every file the release $1 holds, with its checksum, one line each: the
# .deb's and the archive's members, and the faces of the Windows trees $2-win32
# and $2-win64 that the installer carries (it installs them as built). Two
# builds are compared by these lists, which name a file that differs.
list_release_files() {
  local dist=$1 trees=$2 unpacked face bits path
  unpacked=$(mktemp -d)
  mkdir -p "$unpacked/deb" "$unpacked/tar"
  dpkg-deb --fsys-tarfile "$dist"/tarvik_*_amd64.deb | tar -C "$unpacked/deb" -xf -
  tar -C "$unpacked/tar" -xzf "$dist"/tarvik-*-linux-x86_64.tar.gz
  (cd "$unpacked" && find deb tar -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
  rm -rf "$unpacked"
  source "$root/packaging/faces.sh"
  for face in "${windows_faces[@]}"; do
    IFS='|' read -r bits path _ <<<"$face"
    (cd "$trees-win$bits" && find "$path" -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum |
       sed "s|  |  win$bits/|")
  done
}

# dist/: the packages of this commit.
cmd_release() {
  local started=$SECONDS
  install_packages "${build_packages[@]}" "${package_packages[@]}"
  build_release_trees "$base"
  make_release "$base" "$root/dist"
  [ -z "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ] ||
    echo "release: the tree has changes not committed; the packages carry the last commit's time" >&2
  ls -l "$root/dist"
  echo "release: dist/ ready in $((SECONDS - started)) s"
}

# The release, then each package installed and removed: the .deb on this
# machine, the archive for a fresh user, the installer under wine; then a
# second build of the same commit in other folders must give the same bytes.
cmd_package_check() {
  local started=$SECONDS
  cmd_deps
  install_wine
  cmd_release
  failed_steps=() step_label=package-check
  local deb tarball setup
  deb=$(echo "$root"/dist/tarvik_*_amd64.deb)
  tarball=$(echo "$root"/dist/tarvik-*-linux-x86_64.tar.gz)
  setup=$(echo "$root"/dist/tarvik-*-setup.exe)
  step "the .deb installed and purged" as_root "$root/packaging/check-deb.sh" "$deb"
  step "the archive installed for a user" "$root/packaging/check-tarball.sh" "$tarball"
  # 64-bit Windows, then 32-bit Windows in a prefix of its own.
  local arch
  trap stop_all EXIT
  for arch in win64 win32; do
    WINEARCH=$arch start_wine "$base-package/wine-$arch"
    step "the installer under wine ($arch)" "$root/packaging/windows/check-installer.sh" "$arch" "$setup" \
      "$base-win32" "$base-win64"
    stop_wine
  done
  stop_all
  trap - EXIT
  build_release_trees "$base-package/rebuild"
  make_release "$base-package/rebuild" "$base-package/rebuild-dist"
  step "a second build gives the same packages" diff -u "$root/dist/SHA256SUMS" "$base-package/rebuild-dist/SHA256SUMS"
  list_release_files "$root/dist" "$base" >"$base-package/files-first.txt"
  list_release_files "$base-package/rebuild-dist" "$base-package/rebuild" >"$base-package/files-second.txt"
  step "a second build gives the same files in them" \
    diff -u "$base-package/files-first.txt" "$base-package/files-second.txt"
  if [ ${#failed_steps[@]} -gt 0 ]; then
    echo "package-check: ${#failed_steps[@]} step(s) failed after $((SECONDS - started)) s:" >&2
    printf '  %s\n' "${failed_steps[@]}" >&2
    return 1
  fi
  echo "package-check: all checks passed in $((SECONDS - started)) s"
}

case "${1:-}" in
  deps) cmd_deps ;;
  format) cmd_format ;;
  demo) cmd_demo ;;
  test) cmd_test ;;
  web) cmd_web ;;
  windows) cmd_windows ;;
  package) cmd_package ;;
  release) cmd_release ;;
  package-check) cmd_package_check ;;
  *) sed -n '2,19p' "$0"; exit 2 ;;
esac
