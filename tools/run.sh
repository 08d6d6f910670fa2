#!/usr/bin/env bash
# Builds the program and starts it: on the box when one is attached, else on the emulated box.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target varkendale
if [ -z "${VARKENDALE_BOX:-}" ]; then
  if ! grep -qs -i '^0403$' /sys/bus/usb/devices/*/idVendor || ! grep -qs -i '^6010$' /sys/bus/usb/devices/*/idProduct; then
    echo "no receiver box attached: starting on the emulated box"
    export VARKENDALE_BOX=emulated
  fi
fi
cd build/app
exec ../../tools/in-private-net.sh ./varkendale "$@"
