#!/usr/bin/env bash
# Builds the program and starts it: on the box when one is attached, else on the emulated box.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target varkendale
if [ -z "${VARKENDALE_BOX:-}" ]; then
  if ! grep -qs -i '^0403$' /sys/bus/usb/devices/*/idVendor || ! grep -qs -i '^6010$' /sys/bus/usb/devices/*/idProduct; then
    export VARKENDALE_BOX=emulated
  fi
fi
if [ "${VARKENDALE_BOX:-}" = emulated ]; then
  echo "the built-in emulated box (emulator/boxes/scene.box) locks 1255 MHz at once; try the presets 1280Mhz + SR333 in DVB-S2, 437Mhz + SR4000, or type 1300000 (weak, SR2000, DVB-S2) or 1320000 (fading, 1000 kS/s, DVB-S2)"
elif [ -n "${VARKENDALE_BOX:-}" ]; then
  echo "the emulated box of $VARKENDALE_BOX"
else
  echo "the receiver box on USB"
fi
cd build/app
exec ../../tools/in-private-net.sh ./varkendale "$@"
