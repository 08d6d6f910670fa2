#!/usr/bin/env bash
# Screenshots of the window under Xvfb on a 1920 x 1080 screen: the normal layout, then the expert
# layout after a click on the expert switch.
#   tools/screenshot.sh <out dir> [program]
# The box is the one VARKENDALE_BOX names (the emulated one when unset); the program runs in a
# private network namespace. Writes normal.png and expert.png, and the window dump of each.
set -euo pipefail
out=$(realpath -m "${1:?usage: $0 <out dir> [program]}")
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${2:-$root/build/app/varkendale}")
mkdir -p "$out"
export VARKENDALE_BOX=${VARKENDALE_BOX:-emulated}
[ -e "$VARKENDALE_BOX" ] && VARKENDALE_BOX=$(realpath "$VARKENDALE_BOX")
export VARKENDALE_OUT="$out" VARKENDALE_PROGRAM="$program"

exec xvfb-run -a -s "-screen 0 1920x1080x24" "$root/tools/in-private-net.sh" bash -c '
set -euo pipefail
dump="$VARKENDALE_OUT/ui.json"
rm -f "$dump"
cd "$(dirname "$VARKENDALE_PROGRAM")"
QT_QPA_PLATFORM=xcb VARKENDALE_UI_DUMP="$dump" "$VARKENDALE_PROGRAM" &
pid=$!
trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null || true" EXIT
# The window is up once its dump shows it.
for _ in $(seq 100); do
  [ -s "$dump" ] && python3 -c "import json,sys; sys.exit(0 if json.load(open(\"$dump\"))[\"controls\"][\"PanelQuit\"][\"visible\"] else 1)" 2>/dev/null && break
  kill -0 $pid 2>/dev/null || { echo "the program ended" >&2; exit 1; }
  sleep 0.2
done
sleep 2
import -window root "$VARKENDALE_OUT/normal.png"
cp "$dump" "$VARKENDALE_OUT/normal.json"
# The middle of the expert switch on the screen.
read -r x y < <(python3 -c "
import json
d = json.load(open(\"$dump\"))
w = d[\"window\"][\"geometry\"]; s = d[\"controls\"][\"ExpertOnOff\"][\"in_window\"]
print(w[\"x\"] + s[\"x\"] + s[\"width\"] // 2, w[\"y\"] + s[\"y\"] + s[\"height\"] // 2)")
xdotool mousemove "$x" "$y" click 1
sleep 2.5
import -window root "$VARKENDALE_OUT/expert.png"
cp "$dump" "$VARKENDALE_OUT/expert.json"
'
