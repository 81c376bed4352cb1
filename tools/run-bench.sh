#!/usr/bin/env bash
# Runs every benchmark program of the build and ends with one line per goal.
# The map editor's benchmarks (the traced live reply) draw on a virtual X
# display when xvfb-run is installed, offscreen otherwise; the others draw
# offscreen. Each goal line says where. Exits non-zero when a benchmark's
# check of its own work failed.
set -uo pipefail
build=${1:-build}
goals=$(mktemp)
trap 'rm -f "$goals"' EXIT
export KOVA_BENCH_GOALS=$goals
if command -v xvfb-run >/dev/null 2>&1; then
  on_display=(xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb)
else
  echo "xvfb-run is not installed: the map editor's benchmarks draw offscreen."
  on_display=(env QT_QPA_PLATFORM=offscreen)
fi
status=0
for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name=$(basename "$bench")
  echo "== $name"
  if [ "$name" = bench_map ]; then
    "${on_display[@]}" "$bench" || status=1
  else
    QT_QPA_PLATFORM=offscreen "$bench" || status=1
  fi
done
echo
echo "== Goals, each judged on the median of its repetitions"
cat "$goals"
[ "$status" -eq 0 ] || echo "A benchmark's check of its own work failed." >&2
exit $status
