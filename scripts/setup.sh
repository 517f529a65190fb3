#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test
# (bash scripts/setup.sh [--bench-peers]).
# Idempotent: packages already present are left alone. Runs as root (or through sudo).
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ca-certificates
  # libFuzzer targets
  clang libclang-rt-14-dev
  # GUI and embedded browser
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  libqt6webenginecore6-bin qt6-webchannel-dev qt6-qpa-plugins libgl-dev
  libx11-dev libxss-dev libxcb1-dev
  # libraries the client uses
  libcurl4-openssl-dev libsqlite3-dev libtinyxml-dev gsoap libgsoap-dev
  libcups2-dev
  # expat: the streaming XML parser under the Excel 2003 XML order sheets
  libexpat1-dev
  # printing
  ghostscript cups cups-client cups-bsd printer-driver-cups-pdf
  # the page size of printed labels, checked by the printing tests
  poppler-utils
  # the Code 128 bars of the simulator's demo waybill
  libzint-dev
  # reading the printed waybill's barcode back, in the printing tests
  zbar-tools
  # Chinese user-interface text
  fonts-wqy-microhei
  # signatures of update offers (Ed25519) and the package digest
  libsodium-dev
  # tests, screenshots and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev hyperfine
  xvfb xauth python3 python3-xlrd
  # the writer of the committed .xls fixtures (tests/orders/fixtures/make_xls_fixtures.py)
  python3-xlwt
  # Qt's own Chinese texts for standard buttons and dialogs
  qt6-translations-l10n
  # window-manager tests: a real window manager with a notification area
  openbox trayer x11-utils xdotool wmctrl
  # a compositing manager, so the wait window is also tested on a composited X desktop
  xcompmgr
)

# --bench-peers: also the peers only the on-demand benchmarks run (bench/run.sh), not the build or CI.
if [[ "${1:-}" == "--bench-peers" ]]; then
  packages+=(libreoffice-calc-nogui sqlite3)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
