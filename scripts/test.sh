#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: a plain build, then the
# same suite under AddressSanitizer + UndefinedBehaviorSanitizer, then the
# threaded tests under ThreadSanitizer, then every libFuzzer target for a
# bounded time (clang, ASan+UBSan).
# SHIPDESK_TEST_VARIANTS limits the run, e.g. "plain" or "plain asan".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
variants=${SHIPDESK_TEST_VARIANTS:-plain asan tsan fuzz}

bash scripts/setup.sh

# The tests run inside a session like a desktop's: HOME, XDG_RUNTIME_DIR and
# TMPDIR are folders that hold a sentinel file each (setup and builds keep
# the real ones: apt and ccache write there). Every test has folders of its
# own (tests/support/OwnFolders.cpp), so after each run the session's folders
# must hold their sentinel and nothing else; anything more fails the run.
session=$(mktemp -d "${TMPDIR:-/tmp}/shipdesk-session-XXXXXX")
trap 'rm -rf "$session"' EXIT
for folder in home run tmp; do
  mkdir -m 700 "$session/$folder"
  echo "the user's own file" >"$session/$folder/sentinel"
done

# Lists what a test run left in the session's folders, puts the folders back
# as they were and fails.
session_untouched() {
  local left folder
  left=$(for folder in home run tmp; do
    find "$session/$folder" -mindepth 1 ! -path "$session/$folder/sentinel"
    if [ "$(cat "$session/$folder/sentinel" 2>/dev/null)" != "the user's own file" ]; then
      echo "$session/$folder/sentinel changed or gone"
    fi
  done)
  [ -z "$left" ] && return 0
  echo "FAILED: the tests wrote to the folders of the session that ran them:" >&2
  head -50 <<<"$left" >&2
  for folder in home run tmp; do
    find "$session/$folder" -mindepth 1 -maxdepth 1 ! -name sentinel -exec rm -rf {} +
    echo "the user's own file" >"$session/$folder/sentinel"
  done
  return 1
}

run_ctest() {
  local status=0
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    HOME="$session/home" XDG_RUNTIME_DIR="$session/run" TMPDIR="$session/tmp" \
    ctest --test-dir "$1" --output-on-failure --timeout 300 -j "$(nproc)" "${@:2}" || status=$?
  session_untouched || status=1
  return "$status"
}

for variant in $variants; do
  echo "=== tests: $variant"
  case $variant in
    plain)
      bash scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
      run_ctest build/plain
      ;;
    asan)
      bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DSHIPDESK_SANITIZE="address;undefined"
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest build/asan
      ;;
    tsan)
      bash scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=Debug -DSHIPDESK_SANITIZE=thread
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build/tsan -L threads
      ;;
    fuzz)
      CC=clang CXX=clang++ cmake -S "$root" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSHIPDESK_SANITIZE="address;undefined" -DSHIPDESK_FUZZ=ON >/dev/null
      cmake --build build/fuzz --target fuzzers -j "$(nproc)"
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest build/fuzz -L fuzz
      ;;
    *)
      echo "unknown test variant: $variant" >&2
      exit 2
      ;;
  esac
done
