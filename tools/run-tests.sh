#!/usr/bin/env bash
# Builds everything and runs every test, in four phases:
#   plain   the whole build (RelWithDebInfo) and every test                       build/
#   asan    every test, built with AddressSanitizer and UndefinedBehaviorSanitizer build-asan/
#   tsan    the threaded tests (reader, UDP, playback, bridge back ends, reports, the
#           window's playback) built with ThreadSanitizer                          build-tsan/
#   fuzz    the fuzz targets (clang, libFuzzer), each for a short while            build-fuzz/
# The sanitizer builds build only the test programs they run. Suppressions, for the
# libraries that are not instrumented only, are in tools/sanitizers/. Sockets are opened
# only inside a private network namespace with its own loopback, so nothing leaves this
# machine. Each phase's time is printed at the end.
# Environment: PHASES (default "plain asan tsan fuzz"), FUZZ_SECONDS (20 per target).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tools/install-deps.sh

jobs=$(nproc)
phases=${PHASES:-plain asan tsan fuzz}
timings=()
run_phase() {
  local name=$1
  shift
  case " $phases " in *" $name "*) ;; *) return 0 ;; esac
  echo "=== $name"
  local start=$SECONDS
  "$@"
  timings+=("$(printf '%-6s %4d s' "$name" $((SECONDS - start)))")
  echo "=== $name done in $((SECONDS - start)) s"
}

# The fixtures are made once, in the plain build, and read by every build's tests.
export VARKENDALE_TEST_DATA="$root/build/tests/data"
fixtures() {
  [ -x tools/make-fixtures.sh ] && tools/make-fixtures.sh "$VARKENDALE_TEST_DATA"
  return 0
}

in_net_ctest() {
  tools/in-private-net.sh ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300 "${@:2}"
}

plain() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs"
  fixtures
  in_net_ctest build
}

# What the sanitizers report stops the test that shows it. Test discovery runs the
# programs at build time, so the options hold for the builds too. A child that a test forks
# (ffprobe, gst-launch) only runs another program, so ThreadSanitizer lets it be.
sanitizers=$root/tools/sanitizers
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sanitizers/ubsan.supp"
export TSAN_OPTIONS="suppressions=$sanitizers/tsan.supp:print_suppressions=0:halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0"

# configure <dir> <sanitizers>: a build of the tests only, optimised lightly. Warnings are
# errors in the plain build; the instrumented code draws false ones (stringop-overflow).
configure_sanitized() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DVARKENDALE_SANITIZE="$2" -DVARKENDALE_WERROR=OFF -DVARKENDALE_BENCH=OFF >/dev/null
}

asan() {
  configure_sanitized build-asan address,undefined
  cmake --build build-asan -j "$jobs" --target vk_tests
  fixtures
  in_net_ctest build-asan
}

# The test programs of the threads: the reader, UDP output and playback (stream), the
# bridge back ends (platform: libftdi; the emulated box behind the reader), the reports, and
# of the window (app) its playback on the emulated box only (tsan_app_tests); beside them the
# probe that a race on each kind of thread is reported (tests/tsan).
tsan_programs=(test_stream test_platform test_reports test_app)
tsan_app_tests='^(ChangeOfCarrierPlayback|NarrowCarrierPlayback)\.'
tsan() {
  configure_sanitized build-tsan thread
  local targets=(tsan_race_probe) labels=tsan
  for t in "${tsan_programs[@]}"; do
    [ -d "tests/${t#test_}" ] || continue
    targets+=("$t")
    [ "$t" = test_app ] || labels+="|${t#test_}"
  done
  cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
  fixtures
  # GLib's slice allocator would hand memory on between threads unseen by the sanitizer.
  # The programs not built here are left out (ctest lists them as NOT_BUILT).
  G_SLICE=always-malloc in_net_ctest build-tsan -E '_NOT_BUILT$' -L "^($labels)\$"
  if [ -d tests/app ]; then
    G_SLICE=always-malloc in_net_ctest build-tsan -E '_NOT_BUILT$' -L '^app$' -R "$tsan_app_tests"
  fi
}

# Fuzz targets: a clang build of the parsers, each run for a short while.
fuzz() {
  [ -f tests/fuzz/CMakeLists.txt ] || return 0
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVARKENDALE_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for f in build-fuzz/tests/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    corpus="build-fuzz/corpus/$(basename "$f")"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$(basename "$f")"
    [ -d "$seeds" ] || seeds=""
    echo "fuzzing $(basename "$f")"
    ASAN_OPTIONS= LSAN_OPTIONS= UBSAN_OPTIONS= \
      "$f" -max_total_time="${FUZZ_SECONDS:-20}" -print_final_stats=0 "$corpus" $seeds 2>&1 | tail -n 3
  done
}

run_phase plain plain
run_phase asan asan
run_phase tsan tsan
run_phase fuzz fuzz

echo "=== times"
printf '%s\n' "${timings[@]}"
