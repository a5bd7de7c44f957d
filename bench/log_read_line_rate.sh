#!/usr/bin/env bash
# Times `orbilux-cli log read` of a 512 KiB log from orbilux-sim at a real 115200 bit/s line (the
# simulator sends no faster than the line carries bytes), sets the transfer against the line time
# (frame bytes x 10 / 115200 s) and checks that the saved file holds the log byte for byte.
#
#   bench/log_read_line_rate.sh [BUILD_DIR]     (default: build; takes about a minute)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build=${1:-build}
sim="$build/sim/orbilux-sim"
cli="$build/src/cli/orbilux-cli"
bench_require log_read_line_rate "$sim" "$cli"

bytes=524288
frame=4096
rate=115200
bench_workdir log-read-line-rate
work=$bench_work

head -c "$bytes" /dev/urandom > "$work/served.log"
bench_start_sim "$sim" "$work/gps" --baud "$rate" --line-rate-delay --log-file "$work/served.log" \
    --log-frame-bytes "$frame"

start=$(date +%s.%N)
status=0
"$cli" --port "$work/gps" --baud "$rate" log read "$work/read.log" \
    > "$work/cli.log" 2>&1 || status=$?
end=$(date +%s.%N)

if [ "$status" -ne 0 ]; then
    echo "log_read_line_rate: orbilux-cli log read failed (exit $status):" >&2
    tail -n 5 "$work/cli.log" >&2
    exit 1
fi
# The saved file is the log and then the end frame's FF bytes.
if ! cmp -n "$bytes" "$work/served.log" "$work/read.log" > /dev/null; then
    echo "log_read_line_rate: the saved log differs from the one served" >&2
    exit 1
fi
frames=$(( (bytes + frame - 1) / frame + 1 ))
awk -v start="$start" -v end="$end" -v bytes="$bytes" -v frames="$frames" -v frame="$frame" \
    -v rate="$rate" 'BEGIN {
    elapsed = end - start
    wire = bytes + frames * 7 + frame
    limit = wire * 10 / rate
    printf "log              %d bytes in %d frames at %d bit/s\n", bytes, frames, rate
    printf "line time        %.1f s (frame bytes x 10 / %d)\n", limit, rate
    printf "elapsed          %.1f s (connect, rate changes and the closing pause included)\n", elapsed
    printf "ratio            %.3f of the line time\n", elapsed / limit
}'
