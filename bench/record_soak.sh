#!/usr/bin/env bash
# Records orbilux-sim's NMEA with `orbilux-cli record` at 115200 bit/s, the simulator pacing its
# output at line speed: first epochs of 1500 bytes once a second (a burst of 130 ms after a long
# silence, the case a paused reader loses to the overrun purge), then epochs of 1100 bytes ten
# times a second (the line 95 % busy). Each recording must be one unbroken piece of what the
# simulator sent (its --transcript); the reader's CPU time (orbilux-cli's user + system) is
# reported beside it.
#
#   bench/record_soak.sh [--seconds N] [BUILD_DIR]     (N: both phases together, default 600)
#
# Exit 0 when no byte was lost, 1 otherwise.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

seconds=600
build=build
while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) build="$1"; shift ;;
    esac
done
sim="$build/sim/orbilux-sim"
cli="$build/src/cli/orbilux-cli"
bench_require record_soak "$sim" "$cli"
bench_workdir record-soak
work=$bench_work

phase_seconds=$((seconds / 2))
[[ $phase_seconds -ge 1 ]] || phase_seconds=1
status=0

run_phase() {
    local name=$1 period=$2 epoch=$3
    local link="$work/gps-$name" sent="$work/sent-$name.bin" recorded="$work/recorded-$name.txt"
    bench_start_sim "$sim" "$link" --baud 115200 --line-rate-delay --no-fix 0 --period "$period" \
        --epoch-bytes "$epoch" --transcript "$sent"

    # `times` in the subshell gives its children's CPU time: orbilux-cli's, reader included.
    local cpu
    cpu=$( (
        "$cli" --port "$link" --baud 115200 record "$recorded" --seconds "$phase_seconds" \
            >"$work/cli-$name.out" 2>"$work/cli-$name.err" || echo "exit $?" >>"$work/cli-$name.err"
        times
    ) | tail -1)
    bench_stop_sim
    if [[ -s "$work/cli-$name.err" ]]; then
        echo "$name: orbilux-cli said:" >&2
        cat "$work/cli-$name.err" >&2
        status=1
    fi

    python3 - "$name" "$sent" "$recorded" "$phase_seconds" "$period" "$cpu" <<'PY' || status=1
import re, sys
name, sent_path, recorded_path, seconds, period, cpu = sys.argv[1:]
sent = open(sent_path, "rb").read()
recorded = open(recorded_path, "rb").read()
def secs(text):
    m = re.fullmatch(r"(\d+)m([\d.]+)s", text)
    return int(m.group(1)) * 60 + float(m.group(2))
user, system = (secs(t) for t in cpu.split())
used = user + system
epochs = recorded.count(b"$GPGGA,")
print(f"{name}: {len(recorded)} bytes recorded in {seconds} s of {len(sent)} sent; {epochs} "
      f"epochs; reader CPU {used:.2f} s ({100 * used / float(seconds):.1f} %)")
start = sent.find(recorded) if recorded else -1
if recorded and start >= 0:
    print(f"{name}: 0 bytes lost (the recording is bytes {start}-{start + len(recorded)} "
          f"of the transcript)")
    sys.exit(0)
if not recorded:
    print(f"{name}: nothing recorded")
    sys.exit(1)
# Where the recording starts and ends in what was sent; the bytes between that are missing.
first = sent.find(recorded[:64])
last = sent.rfind(recorded[-64:])
if first < 0 or last < 0:
    print(f"{name}: the recording does not match the transcript")
else:
    print(f"{name}: {last + 64 - first - len(recorded)} bytes lost between bytes {first} and "
          f"{last + 64} of the transcript")
sys.exit(1)
PY
}

run_phase 1hz-1500 1000 1500
run_phase 10hz-1100 100 1100
exit $status
