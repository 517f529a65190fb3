#!/usr/bin/env bash
# Sets up the machine, builds the client and runs it against the service
# simulator: on your display when there is one; otherwise under Xvfb, signing
# in with the simulator's demo account and saving screenshots of what a user
# would see. Stops the simulator (and Xvfb) when the client ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo

bin=$root/build/plain/bin
# The client's working folder: its settings file, logs and data live here.
run_dir=${SHIPDESK_RUN_DIR:-$root/build/run}
mkdir -p "$run_dir"

# The simulator on its default ports (orders 10235, auth 11372), where
# bin/provisioning.ini points the client.
"$bin/shipdesk-simulator" >"$run_dir/simulator.out" 2>&1 &
sim_pid=$!
cleanup() { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 50); do
  grep -q '^auth-port' "$run_dir/simulator.out" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.2
done
if ! grep -q '^auth-port' "$run_dir/simulator.out" 2>/dev/null; then
  echo "run: the service simulator did not start (ports 10235/11372 in use?):" >&2
  cat "$run_dir/simulator.out" >&2
  exit 1
fi
export SHIPDESK_PROVISIONING="$bin/provisioning.ini"
# Qt WebEngine's sandbox refuses to run as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: starting the client; sign in with demo / demo1234 (文件 > 退出 ends it)"
  (cd "$run_dir" && "$bin/Shipdesk")
  exit 0
fi

shots=$run_dir/screenshots
rm -rf "$shots"
echo "run: no display: running the client under Xvfb and signing in as demo"
# The demo hooks of the program (see Shipdesk/shell/app/DemoRun.h): sign in,
# save the screens, quit once the home page has loaded.
(cd "$run_dir" &&
  SHIPDESK_DEMO_SIGNIN=demo:demo1234 SHIPDESK_DEMO_SHOTS="$shots" SHIPDESK_DEMO_EVENTS=1 SHIPDESK_DEMO_QUIT=1 \
    timeout 180 xvfb-run -a -s "-screen 0 1280x800x24" "$bin/Shipdesk" 2>"$run_dir/client.err")
if [ -f "$shots/main.png" ]; then
  echo "run: screenshots of what a user sees are in $shots:"
  ls -1 "$shots"
else
  echo "run: the client did not reach its home page; see $run_dir/client.err" >&2
  exit 1
fi
