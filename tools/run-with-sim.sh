#!/usr/bin/env bash
# Starts the device simulator, then KOVA Writer with the simulator's port in
# its port list; stops the simulator when the application ends.
set -euo pipefail
build=${1:-build}
link="${TMPDIR:-/tmp}/kova-sim-$$"
fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/kova-sim" --link "$link" ${KOVA_SIM_OPTIONS:-} >"$fifo" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f "$fifo"' EXIT
read -r port <"$fifo"
echo "Device simulator on $port"
KOVA_EXTRA_PORTS="$port${KOVA_EXTRA_PORTS:+:$KOVA_EXTRA_PORTS}" "$build/kova-writer"
