#!/usr/bin/env bash
# Sets up the machine, builds the project and runs what exists of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo

cat <<'MSG'

The Shipdesk client program is not built yet. What exists so far are the
libraries it will stand on: Option (settings), Fetchkit (HTTP), the platform
layer and the client's foundations. Running their checks now, so you can see
them work:

MSG
ctest --test-dir build/plain -j "$(nproc)"
