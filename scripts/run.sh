#!/usr/bin/env bash
# Sets up the machine, builds the client and runs it against the service
# simulator: on your display when there is one (labels go to your default
# printer); otherwise under Xvfb, signing in with the simulator's demo account,
# printing one label from the portal's label page on a private CUPS scheduler's
# PDF printer and saving screenshots of what a user would see, the printed
# label too. Stops the simulator, the scheduler and Xvfb when the client ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
# Only the two programs this runs and what they load; scripts/test.sh builds
# the rest (the tests, Sysprobe) into the same folder.
bash scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -- Shipdesk shipdesk-simulator

bin=$root/build/plain/bin
ends_with_script=(setpriv --pdeathsig TERM)
# Everything from here on is the user's only: logs, screenshots, the label.
umask 077
# The client's working folder: its settings file, logs and data live here.
run_dir=${SHIPDESK_RUN_DIR:-$root/build/run}
mkdir -p "$run_dir"
chmod -R go= "$run_dir"  # what an earlier run left open

# The simulator on its default ports (orders 10235, auth 11372), where
# bin/provisioning.ini points the client.
# Each program the script starts gets SIGTERM should the script itself be
# killed (setpriv --pdeathsig), so none of them outlives it.
"${ends_with_script[@]}" "$bin/shipdesk-simulator" >"$run_dir/simulator.out" 2>&1 &
sim_pid=$!
cups_pid=
cups_root=
cups_pdf_conf=
client_pid=
cleanup() {
  if [ -n "$client_pid" ]; then
    kill "$client_pid" 2>/dev/null || true  # timeout passes it on to the client and Xvfb
    wait "$client_pid" 2>/dev/null || true
  fi
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  if [ -n "$cups_pid" ]; then
    kill "$cups_pid" 2>/dev/null || true
    wait "$cups_pid" 2>/dev/null || true
  fi
  if [ -n "$cups_pdf_conf" ]; then rm -f "$cups_pdf_conf"; fi
  if [ -n "$cups_root" ]; then rm -rf "$cups_root"; fi
  return 0
}
trap cleanup EXIT
# A signal ends the script through its exit, so the cleanup runs then too.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# A CUPS scheduler of our own (configuration, spool and socket in a fresh
# folder, CUPS_SERVER pointing at it) whose default printer is a cups-pdf
# printer writing into $cups_root/out: the machine's own printers are never
# touched. cups-pdf reads its settings only from /etc/cups: a printer with the
# device cups-pdf:/NAME reads /etc/cups/cups-pdf-NAME.conf, written here and
# removed when the script ends, however it ends but SIGKILL; the file of a
# killed run (its process gone) goes at the next run. Its log and spool go
# under $cups_root, as the scheduler's own. Needs root, as cupsd and cups-pdf do.
start_private_cups() {
  if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/cupsd ] || [ ! -e /usr/lib/cups/backend/cups-pdf ]; then
    echo "run: printing a label needs root, cupsd and cups-pdf" >&2
    return 1
  fi
  local left pid
  for left in /etc/cups/cups-pdf-shipdeskrun*.conf; do
    [ -e "$left" ] || continue
    pid=${left#/etc/cups/cups-pdf-shipdeskrun}
    pid=${pid%.conf}
    kill -0 "$pid" 2>/dev/null || rm -rf "$left" "/tmp/sdrun$pid-"*
  done
  cups_root=$(mktemp -d "/tmp/sdrun$$-XXXXXX")  # short: a socket path has a size limit
  local sub instance=shipdeskrun$$
  for sub in conf spool spool/tmp cache state log out cups-pdf; do mkdir -p "$cups_root/$sub"; done
  chmod -R 755 "$cups_root"  # filters run as the scheduler's user "lp"
  printf '%s\n' "Listen $cups_root/cups.sock" "LogLevel warn" "WebInterface No" \
    "DefaultAuthType None" "<Location />" "  Order allow,deny" "  Allow all" "</Location>" \
    "<Policy default>" "  <Limit All>" "    Order deny,allow" "  </Limit>" "</Policy>" \
    >"$cups_root/conf/cupsd.conf"
  # The logs are files' settings: in cupsd.conf the scheduler would ignore
  # them and write into the machine's /var/log/cups.
  printf '%s\n' "ServerRoot $cups_root/conf" "RequestRoot $cups_root/spool" "TempDir $cups_root/spool/tmp" \
    "CacheDir $cups_root/cache" "StateDir $cups_root/state" "ServerBin /usr/lib/cups" "DataDir /usr/share/cups" \
    "ErrorLog $cups_root/log/error_log" "AccessLog $cups_root/log/access_log" "PageLog $cups_root/log/page_log" \
    >"$cups_root/conf/cups-files.conf"
  cups_pdf_conf=/etc/cups/cups-pdf-$instance.conf
  printf '%s\n' "Out $cups_root/out" "Label 0" "Spool $cups_root/cups-pdf" "Logdir $cups_root/log" \
    >"$cups_pdf_conf"
  "${ends_with_script[@]}" /usr/sbin/cupsd -f -c "$cups_root/conf/cupsd.conf" -s "$cups_root/conf/cups-files.conf" \
    </dev/null >/dev/null 2>&1 &
  cups_pid=$!
  export CUPS_SERVER=$cups_root/cups.sock
  unset LPDEST PRINTER
  for _ in $(seq 100); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.1
  done
  lpadmin -p ShipdeskLabels -v "cups-pdf:/$instance" -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd &&
    lpadmin -d ShipdeskLabels
}

# The PDF the private printer wrote, once its queue is empty (at most 60 s).
printed_label() {
  local pdfs
  for _ in $(seq 300); do
    pdfs=("$cups_root"/out/*.pdf)
    if [ -e "${pdfs[0]}" ] && [ -z "$(lpstat -o 2>/dev/null)" ]; then
      printf '%s\n' "${pdfs[0]}"
      return 0
    fi
    sleep 0.2
  done
  return 1
}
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
  echo "run: starting the client; sign in with demo / demo1234 (文件 > 退出 ends it);"
  echo "run: the portal's 面单打印 page prints labels on your default printer"
  (cd "$run_dir" && "$bin/Shipdesk")
  exit 0
fi

shots=$run_dir/screenshots
rm -rf "$shots"
# The first order of the portal's label page (4*6).
label_order=SF1000000001
demo_print=()
if start_private_cups; then
  demo_print=("SHIPDESK_DEMO_PRINT=$label_order")
else
  echo "run: the private CUPS scheduler did not start: no label this time" >&2
fi
echo "run: no display: running the client under Xvfb, signing in as demo and printing label $label_order"
# The demo hooks of the program (see Shipdesk/shell/app/DemoRun.h): sign in,
# save the screens, print one label from the label page, then quit. Message
# boxes are answered and written to boxes.txt, so nothing waits for a click.
rm -f "$run_dir/boxes.txt"
# In the background with a wait, so a signal to the script is handled at once
# (a foreground program would be waited for first).
(cd "$run_dir" &&
  exec "${ends_with_script[@]}" env SHIPDESK_DEMO_SIGNIN=demo:demo1234 SHIPDESK_DEMO_SHOTS="$shots" SHIPDESK_DEMO_EVENTS=1 SHIPDESK_DEMO_QUIT=1 \
    SHIPDESK_DEMO_BOXES="$run_dir/boxes.txt" "${demo_print[@]}" \
    timeout 180 xvfb-run -a -s "-screen 0 1280x800x24" "$bin/Shipdesk" 2>"$run_dir/client.err") &
client_pid=$!
wait "$client_pid" || true
client_pid=
if [ ! -f "$shots/main.png" ]; then
  echo "run: the client did not reach its home page; see $run_dir/client.err" >&2
  exit 1
fi
if [ ${#demo_print[@]} -gt 0 ]; then
  # The label as the printer got it, as an image beside the screenshots.
  if label_pdf=$(printed_label) && pdftoppm -png -r 150 -singlefile "$label_pdf" "$shots/label" 2>/dev/null; then
    echo "run: label $label_order printed on the private PDF printer"
  else
    echo "run: no label came out of the private PDF printer; see $run_dir/client.err and $run_dir/boxes.txt" >&2
  fi
fi
echo "run: screenshots of what a user sees are in $shots:"
ls -1 "$shots"
