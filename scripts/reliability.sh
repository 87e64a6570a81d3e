#!/usr/bin/env bash
# Reliability runs for Tarvik on Debian 12: sanitizer builds, fuzzers, soak.
#   scripts/reliability.sh asan        whole test suite built with address, undefined and float-cast-overflow checks
#   scripts/reliability.sh tsan        the thread tests under the thread checker (stress for TARVIK_STRESS_SECONDS, 10)
#   scripts/reliability.sh noinline    the engine and golden tests built without inlining (wide paths must not depend on it)
#   scripts/reliability.sh fuzz-short  each fuzzer for 60 s (TARVIK_FUZZ_SECONDS), both at once
#   scripts/reliability.sh fuzz-long   each fuzzer for an hour, both at once, each on its own core
#   scripts/reliability.sh soak-short  one minute of seeded random MIDI at 48 kHz (TARVIK_SOAK_SECONDS)
#   scripts/reliability.sh soak        the same for an hour
#   scripts/reliability.sh deps        only install the Debian packages
# Any sanitizer report, fuzzer finding or soak failure makes the command fail.
# Build directories: build-asan, build-tsan, build-noinline, build-fuzz, build-soak; logs and
# fuzzer artifacts stay inside them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(build-essential cmake libgtest-dev libgmock-dev clang llvm libclang-rt-14-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

cmd_deps() {
  "$root/scripts/tarvik.sh" deps
  # clang's runtime package brings libFuzzer and the sanitizer runtimes.
  if ! dpkg -s "${packages[@]}" > /dev/null 2>&1; then
    echo "Installing: ${packages[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${packages[@]}"
  fi
}

# Sanitizer reports stop the program at the first one, with a stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# gcc: its sanitizer runtimes are shared libraries, so the plug-in module
# still links with --no-undefined and loads into the test programs.
configure_sanitized() {
  local dir=$1 flags=$2
  shift 2
  CC=gcc CXX=g++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
    -DTARVIK_BUILD_TESTS=ON "$@"
}

cmd_asan() {
  cmd_deps
  local dir="$root/build-asan"
  configure_sanitized "$dir" \
    "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DTARVIK_BUILD_BENCH=OFF
  cmake --build "$dir" -j "$jobs"
  # Programs that load Tarvik.so and unload it lose the 71 KiB emergency
  # exception pool of the C++ runtime linked into it; the leak checker reports
  # that pool (with no stack, the module being gone), so those programs run
  # with every check but the leak check.
  local loaders='RenderTool|PluginBinary|EmbeddedWindow|plugin_host_checks|lv2'
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 1200 -E "$loaders"
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 1200 -R "$loaders"
}

cmd_tsan() {
  cmd_deps
  local dir="$root/build-tsan"
  configure_sanitized "$dir" "-fsanitize=thread -fno-omit-frame-pointer" -DTARVIK_BUILD_BENCH=OFF -DTARVIK_BUILD_TOOLS=OFF
  cmake --build "$dir" -j "$jobs" --target tarvik_plugin_tests
  TARVIK_STRESS_SECONDS=${TARVIK_STRESS_SECONDS:-10} \
    ctest --test-dir "$dir" -R 'Handover|ThreadStress' --output-on-failure --timeout 600
}

build_fuzzers() {
  cmd_deps
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$root/build-fuzz" -j "$jobs"
}

# Runs both fuzzers at once for $1 seconds, the second on the next core.
# New inputs go to build-fuzz/corpus-<name>; the kept seeds are only read.
run_fuzzers() {
  local seconds=$1 dir="$root/build-fuzz" pids=() name core=${TARVIK_FUZZ_FIRST_CORE:-}
  declare -A max_len=([fuzz_chunk]=40000 [fuzz_host]=16384)
  for name in fuzz_chunk fuzz_host; do
    mkdir -p "$dir/corpus-$name" "$dir/artifacts"
    local pin=()
    if [ -n "$core" ] && command -v taskset > /dev/null; then pin=(taskset -c "$core"); core=$((core + 1)); fi
    "${pin[@]}" "$dir/$name" -max_total_time="$seconds" -max_len="${max_len[$name]}" -timeout=60 \
      -len_control=0 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
      "$dir/corpus-$name" "$root/fuzz/corpus/$name" > "$dir/$name.log" 2>&1 &
    pids+=($!)
  done
  local failed=0 i=0
  for name in fuzz_chunk fuzz_host; do
    if ! wait "${pids[$i]}"; then failed=1; echo "$name: FINDING, see $dir/$name.log and $dir/artifacts" >&2; fi
    i=$((i + 1))
    echo "$name: $(grep -E '^#[0-9]+.*DONE' "$dir/$name.log" | tail -1)"
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$dir/$name.log" || true
    grep -E '^largest peak' "$dir/$name.log" | tail -1 || true
  done
  return "$failed"
}

build_soak() {
  cmd_deps
  cmake -S "$root/tools/soak" -B "$root/build-soak" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$root/build-soak" -j "$jobs"
}

# The AVX2 paths are functions compiled for another target than their
# callers; a vector value passed across that boundary is only safe once
# inlined, so the engine's tests and the golden suite also run with no
# inlining at all.
cmd_noinline() {
  cmd_deps
  local dir="$root/build-noinline"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-fno-inline" -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" \
    -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=OFF -DTARVIK_BUILD_TOOLS=OFF
  cmake --build "$dir" -j "$jobs" --target tarvik_engine_tests tarvik_golden_tests
  # Every test of the two programs built here; the rest of the suite is not built.
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 1200 \
    -E '_NOT_BUILT$|^(plugin_exports|plugin_install_locations|plugin_host_checks|editor_script_offscreen|soak_fails_beyond_the_bound|lv2_.*)$'
}

cmd_soak() {
  build_soak
  "$root/build-soak/tarvik-soak" --seconds "$1" --seed "${TARVIK_SOAK_SEED:-20261224}"
}

case "${1:-}" in
  deps) cmd_deps ;;
  asan) cmd_asan ;;
  tsan) cmd_tsan ;;
  noinline) cmd_noinline ;;
  fuzz-short) build_fuzzers; run_fuzzers "${TARVIK_FUZZ_SECONDS:-60}" ;;
  fuzz-long) build_fuzzers; run_fuzzers "${TARVIK_FUZZ_SECONDS:-3600}" ;;
  soak-short) cmd_soak "${TARVIK_SOAK_SECONDS:-60}" ;;
  soak) cmd_soak "${TARVIK_SOAK_SECONDS:-3600}" ;;
  *) sed -n '2,13p' "$0"; exit 2 ;;
esac
