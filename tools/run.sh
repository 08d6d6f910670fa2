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
  echo "the built-in emulated box (emulator/boxes/scene.box) locks 1255 MHz (DVB-S, SR250) at once. Each other carrier"
  echo "locks with its own DVB mode selected (or Auto), in this order: 1280Mhz + SR333 in DVB-S2; 437Mhz + SR4000 in"
  echo "DVB-S; 1300000 typed + SR2000 in DVB-S2 (weak); 1320000 typed with 01000 typed in DVB-S2 (fading)"
elif [ -n "${VARKENDALE_BOX:-}" ]; then
  echo "the emulated box of $VARKENDALE_BOX"
else
  echo "the receiver box on USB"
fi
cd build/app
exec ../../tools/in-private-net.sh ./varkendale "$@"
