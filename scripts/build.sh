#!/usr/bin/env bash
# build.sh <build folder> [cmake options...] [-- targets...]: configures
# (once) and builds everything, or only the targets named after "--" (and
# what they need).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
[ $# -gt 0 ] && shift  # the "--"
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
