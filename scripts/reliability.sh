#!/usr/bin/env bash
# Reliability runs for Tarvik on Debian 12: sanitizer builds, fuzzers, soak.
#   scripts/reliability.sh asan        whole test suite built with address, undefined and float-cast-overflow checks
#   scripts/reliability.sh tsan        the thread tests under the thread checker (stress for TARVIK_STRESS_SECONDS, 10)
#   scripts/reliability.sh noinline    the engine and golden tests built without inlining (wide paths must not depend on it)
#   scripts/reliability.sh fuzz-short  each fuzzer for 60 s (TARVIK_FUZZ_SECONDS), all at once
#   scripts/reliability.sh fuzz-long   each fuzzer for an hour, all at once, each on its own core
#   scripts/reliability.sh fuzz-deep [SECONDS]
#                                      the chunk, host and LV2 fuzzers on all cores (TARVIK_FUZZ_JOBS) from the
#                                      kept and the working corpus for SECONDS (default 1800), then the
#                                      working corpus merged and minimised; TARVIK_FUZZ_KEEP=1 adds what
#                                      gained coverage to the kept corpus under fuzz/corpus
#   scripts/reliability.sh soak-short  one minute of seeded random MIDI at 48 kHz (TARVIK_SOAK_SECONDS)
#   scripts/reliability.sh soak        the same for an hour
#   scripts/reliability.sh deps        only install the Debian packages
# Any sanitizer report, fuzzer finding or soak failure makes the command fail.
# Build directories: build-asan, build-tsan, build-noinline, build-fuzz, build-soak; logs and
# fuzzer artifacts stay inside them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(build-essential cmake libgtest-dev libgmock-dev clang llvm libclang-rt-14-dev dpf-source)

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
  local loaders='RenderTool|PluginBinary|EmbeddedWindow|plugin_host_checks|plugin_host_habits|lv2|tarvik_app|vst3'
  loaders+='|ClapBinary|ClapPanel|clap_'  # the CLAP tests that load Tarvik.clap or Tarvik.so
  loaders+='|web_'  # the web tests' native references come from tarvik-render loading Tarvik.so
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
  # The CLAP face's habits: state saved and loaded while another thread renders.
  cmake --build "$dir" -j "$jobs" --target tarvik-wintest Tarvik_clap
  DISPLAY= "$dir/tests/windows/tarvik-wintest" habits "$dir/clap/Tarvik.clap"
}

build_fuzzers() {
  cmd_deps
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$root/build-fuzz" -j "$jobs"
}

fuzzers=(fuzz_chunk fuzz_host fuzz_midifile fuzz_presetfile fuzz_lv2 fuzz_clap fuzz_vst3 fuzz_scala)
declare -A max_len=([fuzz_chunk]=40000 [fuzz_host]=16384 [fuzz_midifile]=16384 [fuzz_presetfile]=40000
  [fuzz_lv2]=40000 [fuzz_clap]=40000 [fuzz_vst3]=40000 [fuzz_scala]=16384)

# Runs every fuzzer at once for $1 seconds, each on the next core.
# New inputs go to build-fuzz/corpus-<name>; the kept seeds are only read.
run_fuzzers() {
  local seconds=$1 dir="$root/build-fuzz" pids=() name core=${TARVIK_FUZZ_FIRST_CORE:-}
  for name in "${fuzzers[@]}"; do
    mkdir -p "$dir/corpus-$name" "$dir/artifacts"
    local pin=()
    if [ -n "$core" ] && command -v taskset > /dev/null; then pin=(taskset -c "$core"); core=$((core + 1)); fi
    "${pin[@]}" "$dir/$name" -max_total_time="$seconds" -max_len="${max_len[$name]}" -timeout=60 \
      -len_control=0 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
      "$dir/corpus-$name" "$root/fuzz/corpus/$name" > "$dir/$name.log" 2>&1 &
    pids+=($!)
  done
  local failed=0 i=0
  for name in "${fuzzers[@]}"; do
    if ! wait "${pids[$i]}"; then failed=1; echo "$name: FINDING, see $dir/$name.log and $dir/artifacts" >&2; fi
    i=$((i + 1))
    echo "$name: $(grep -E '^#[0-9]+.*DONE' "$dir/$name.log" | tail -1)"
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$dir/$name.log" || true
    grep -E '^largest peak' "$dir/$name.log" | tail -1 || true
  done
  return "$failed"
}

# The chunk, host and LV2 fuzzers on $1 cores together for $2 seconds, as libFuzzer
# jobs sharing one working corpus per fuzzer (each job picks up the others'
# inputs); then the working corpus merged and minimised. The figures for
# docs/robustness.md: executions, rate, coverage, corpus and findings.
run_deep() {
  local cores=$1 seconds=$2 dir="$root/build-fuzz" name pids=() failed=0
  local deep=(fuzz_chunk fuzz_host fuzz_lv2)
  declare -A jobs=([fuzz_chunk]=$(((cores + 2) / 3)) [fuzz_host]=$(((cores + 1) / 3 > 0 ? (cores + 1) / 3 : 1))
    [fuzz_lv2]=$((cores / 3 > 0 ? cores / 3 : 1)))
  for name in "${deep[@]}"; do
    rm -rf "$dir/deep-$name"
    mkdir -p "$dir/deep-$name" "$dir/corpus-$name" "$dir/artifacts"
    touch "$dir/deep-$name/started"
    (cd "$dir/deep-$name" && "$dir/$name" -jobs="${jobs[$name]}" -workers="${jobs[$name]}" \
      -max_total_time="$seconds" -max_len="${max_len[$name]}" -timeout=60 -len_control=0 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
      "$dir/corpus-$name" "$root/fuzz/corpus/$name" > launcher.log 2>&1) &
    pids+=($!)
  done
  for name in 0 1 2; do wait "${pids[$name]}" || true; done
  for name in "${deep[@]}"; do
    local runs cov units findings size
    runs=$(awk '/^stat::number_of_executed_units/ {s += $2} END {print s + 0}' "$dir/deep-$name"/fuzz-*.log)
    cov=$(cat "$dir/deep-$name"/fuzz-*.log | grep -Eo 'cov: [0-9]+ ft: [0-9]+' | sort -t' ' -k2,2n | tail -1)
    # Minimised: only the inputs that keep all the coverage the working and kept corpus reach.
    rm -rf "$dir/corpus-$name.min"
    mkdir -p "$dir/corpus-$name.min"
    "$dir/$name" -merge=1 -max_len="${max_len[$name]}" -len_control=0 -rss_limit_mb=4096 \
      -artifact_prefix="$dir/artifacts/$name-merge-" \
      "$dir/corpus-$name.min" "$dir/corpus-$name" "$root/fuzz/corpus/$name" > "$dir/deep-$name/merge.log" 2>&1
    rm -rf "$dir/corpus-$name"
    mv "$dir/corpus-$name.min" "$dir/corpus-$name"
    units=$(find "$dir/corpus-$name" -type f | wc -l)
    findings=$(find "$dir/artifacts" -name "$name-*" -newer "$dir/deep-$name/started" 2>/dev/null | wc -l)
    if [ "${TARVIK_FUZZ_KEEP:-0}" = 1 ]; then
      "$dir/$name" -merge=1 -max_len="${max_len[$name]}" -len_control=0 \
        -artifact_prefix="$dir/artifacts/$name-merge-" \
        "$root/fuzz/corpus/$name" "$dir/corpus-$name" > "$dir/deep-$name/keep.log" 2>&1
    fi
    size=$(du -sh --apparent-size "$dir/corpus-$name" | cut -f1)
    echo "$name: ${jobs[$name]} jobs, $seconds s: $runs executions" \
      "($((runs / seconds / jobs[$name])) per second and job), $cov, corpus $units inputs ($size)," \
      "findings $findings"
    [ "$findings" = 0 ] || { failed=1; echo "$name: FINDING, see $dir/deep-$name and $dir/artifacts" >&2; }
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
    -E '_NOT_BUILT$|^(plugin_exports|plugin_install_locations|plugin_host_.*|editor_script_offscreen.*|soak_fails_beyond_the_bound|lv2_.*|clap_.*|vst3_.*|web_.*)$'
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
  fuzz-deep) build_fuzzers; run_deep "${TARVIK_FUZZ_JOBS:-$jobs}" "${2:-1800}" ;;
  soak-short) cmd_soak "${TARVIK_SOAK_SECONDS:-60}" ;;
  soak) cmd_soak "${TARVIK_SOAK_SECONDS:-3600}" ;;
  *) sed -n '2,18p' "$0"; exit 2 ;;
esac
