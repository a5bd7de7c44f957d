#!/usr/bin/env bash
# The window's start-up and memory, and the command line's memory:
#   - the time from starting `orbilux` to its first paint (offscreen, median of RUNS starts),
#   - the window's peak resident memory, alone and with the simulated receiver (--demo),
#   - the peak resident memory of `orbilux-cli monitor --seconds 10` against orbilux-sim.
# Targets: first paint under 300 ms, window under 80 MB, orbilux-cli under 15 MB.
#
#   bench/startup_memory.sh [--runs N] [BUILD_DIR]      (N default 5)
#
# Prints the figures and exits 1 when one misses its target.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

runs=5
build=build
while [[ $# -gt 0 ]]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
        *) build="$1"; shift ;;
    esac
done
window="$build/src/ui/orbilux"
cli="$build/src/cli/orbilux-cli"
sim="$build/sim/orbilux-sim"
bench_require startup_memory "$window" "$cli" "$sim" /usr/bin/time
bench_workdir startup-memory
export QT_QPA_PLATFORM=offscreen

# window_run LABEL [OPTIONS...]: one start; prints "MILLISECONDS_TO_FIRST_PAINT PEAK_KB".
window_run() {
    local label=$1
    shift
    local start paint
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$bench_work/rss-$label" "$window" --print-first-paint \
        --screenshot "$bench_work/$label.png" --quit-after 2 "$@" >"$bench_work/out-$label"
    paint=$(sed -n 's/^First paint at //p' "$bench_work/out-$label")
    [[ -n "$paint" ]] || { echo "startup_memory: the window never painted" >&2; exit 1; }
    python3 -c "import sys; print(round((float(sys.argv[2]) - float(sys.argv[1])) * 1000))" \
        "$start" "$paint" | tr '\n' ' '
    cat "$bench_work/rss-$label"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

paints=()
peaks=()
for run in $(seq "$runs"); do
    read -r ms kb < <(window_run "plain-$run")
    paints+=("$ms")
    peaks+=("$kb")
done
paint_ms=$(printf '%s\n' "${paints[@]}" | median)
window_kb=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
read -r _ demo_kb < <(window_run demo --demo --quit-after 5)

link="$bench_work/gps0"
bench_start_sim "$sim" "$link" --baud 9600
/usr/bin/time -f %M -o "$bench_work/rss-cli" "$cli" --port "$link" --baud 9600 monitor \
    --seconds 10 >"$bench_work/monitor.out"
bench_stop_sim
cli_kb=$(cat "$bench_work/rss-cli")
lines=$(wc -l <"$bench_work/monitor.out")

status=0
report() {  # LABEL VALUE UNIT LIMIT
    local verdict="within"
    if (($2 >= $4)); then
        verdict="OVER"
        status=1
    fi
    printf '%-44s %8s %s   (target under %s %s: %s)\n' "$1" "$2" "$3" "$4" "$3" "$verdict"
}
echo "orbilux start to first paint, median of $runs: ${paints[*]} ms"
report "orbilux start to first paint (median)" "$paint_ms" ms 300
report "orbilux peak RSS (largest of $runs)" "$((window_kb / 1024))" MB 80
report "orbilux --demo peak RSS" "$((demo_kb / 1024))" MB 80
report "orbilux-cli monitor --seconds 10 peak RSS" "$((cli_kb / 1024))" MB 15
echo "(monitor printed $lines lines)"
exit $status
