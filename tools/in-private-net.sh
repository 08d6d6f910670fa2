#!/usr/bin/env bash
# Runs a command in a network namespace of its own: loopback up, multicast routed to lo.
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
  flags=(-n)
else
  flags=(-r -n)
fi
exec unshare "${flags[@]}" bash -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec "$@"' bash "$@"
