#!/usr/bin/env bash
# Runs every benchmark program of the build and ends with one line per goal.
# The map editor's benchmarks (the traced live reply, the graph refresh) draw
# on a virtual X display when xvfb-run is installed, offscreen otherwise; the
# start-up is timed offscreen and, with xvfb-run, on the virtual X display
# too; the others draw offscreen. Each goal line says where. A program that
# ends abnormally gets a line for each goal it did not reach. Exits non-zero
# when a benchmark's check of its own work failed or a program crashed.
set -uo pipefail
build=${1:-build}
goals=$(mktemp)
pending=$(mktemp)
trap 'rm -f "$goals" "$pending"' EXIT
export KOVA_BENCH_GOALS=$goals
export KOVA_BENCH_PENDING=$pending
if command -v xvfb-run >/dev/null 2>&1; then
  on_display=(xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb)
else
  echo "xvfb-run is not installed: the map editor's benchmarks draw offscreen, and the start-up is timed offscreen only."
  on_display=()
fi
failed=0
crashed=()

# Runs one program; its goals that got no line because it ended abnormally
# get one that says so.
run() {
  local name=$1
  shift
  : >"$pending"
  "$@"
  local status=$?
  if [ "$status" -gt 128 ]; then
    local signal=$((status - 128))
    crashed+=("$name (signal $signal)")
    while IFS=$'\t' read -r goal limit; do
      [ -n "$goal" ] && echo "$goal: no figure: the program ended with signal $signal (goal $limit): not met" >>"$goals"
    done <"$pending"
  elif [ "$status" -ne 0 ]; then
    failed=1
  fi
}

for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name=$(basename "$bench")
  echo "== $name"
  if [ "$name" = bench_map ] && [ ${#on_display[@]} -gt 0 ]; then
    run "$name" "${on_display[@]}" "$bench"
  else
    run "$name" env QT_QPA_PLATFORM=offscreen "$bench"
  fi
  if [ "$name" = bench_startup ] && [ ${#on_display[@]} -gt 0 ]; then
    echo "== $name on a virtual X display"
    run "$name on a virtual X display" "${on_display[@]}" "$bench" --benchmark_filter=StartUp
  fi
done
echo
echo "== Goals, each judged on the median of its repetitions"
cat "$goals"
status=0
if [ ${#crashed[@]} -gt 0 ]; then
  for program in "${crashed[@]}"; do
    echo "A benchmark program crashed: $program." >&2
  done
  status=1
fi
if [ "$failed" -ne 0 ]; then
  echo "A benchmark's check of its own work failed." >&2
  status=1
fi
exit $status
