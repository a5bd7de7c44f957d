#!/usr/bin/env bash
# Times `orbilux-cli firmware` on a 1 MiB image against orbilux-sim at a real 115200 bit/s line
# (the simulator takes the host's bytes no faster than the line carries them), and sets the time
# against the line-rate limit: image bytes x 10 bits / 115200 bit/s.
#
#   bench/firmware_line_rate.sh [BUILD_DIR]     (default: build; takes about two minutes)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build=${1:-build}
sim="$build/sim/orbilux-sim"
cli="$build/src/cli/orbilux-cli"
bench_require firmware_line_rate "$sim" "$cli"

bytes=1048576
rate=115200
bench_workdir firmware-line-rate
work=$bench_work

head -c "$bytes" /dev/urandom > "$work/prom.bin"
bench_start_sim "$sim" "$work/gps" --baud "$rate" --line-rate-delay

start=$(date +%s.%N)
status=0
"$cli" --port "$work/gps" --baud "$rate" firmware "$work/prom.bin" \
    > "$work/cli.log" 2>&1 || status=$?
end=$(date +%s.%N)

if [ "$status" -ne 0 ]; then
    echo "firmware_line_rate: orbilux-cli firmware failed (exit $status):" >&2
    tail -n 5 "$work/cli.log" >&2
    exit 1
fi
awk -v start="$start" -v end="$end" -v bytes="$bytes" -v rate="$rate" 'BEGIN {
    elapsed = end - start
    limit = bytes * 10 / rate
    printf "image            %d bytes at %d bit/s\n", bytes, rate
    printf "line-rate limit  %.1f s (bytes x 10 / %d)\n", limit, rate
    printf "elapsed          %.1f s (loader, pauses and rate changes included)\n", elapsed
    printf "ratio            %.3f of the limit\n", elapsed / limit
}'
