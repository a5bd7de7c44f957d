#!/usr/bin/env bash
# Times `orbilux-cli agps` against orbilux-sim at 115200 bit/s with the simulator taking the
# host's bytes at line speed (--line-rate-delay) and the test FTP server serving 42 files of 32
# records each (1344 acknowledged frames). The simulator answers each command at once
# (--command-reply-delay 0, where a real receiver takes a few milliseconds), so the time is the
# line's and the host's own. The line floor is 1344 x (94-byte frame + 9-byte ACK)
# x 10 bits / 115200 bit/s, about 12 s; the target is at most 1.5 times that for the whole run,
# download and rate changes included.
#
#   bench/agps_upload.sh [BUILD_DIR]
#
# Prints the time, the floor and their ratio; exit 0 when every record was acknowledged and the
# run stayed within the target, 1 otherwise.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
sim="$build/sim/orbilux-sim"
cli="$build/src/cli/orbilux-cli"
server="$here/tests/ftp/ephemeris_server.py"
bench_require agps_upload "$sim" "$cli"
bench_workdir agps-bench
work=$bench_work
server_pid=""
stop_server() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    bench_cleanup
}
trap stop_server EXIT

# One seed's sky leaves some SVs empty (never sent); each SV takes its record from the first of
# a few simulated skies that holds one, so all 32 records of every file go out.
for seed in 1 2 3 4 5 6 7 8 9 10 11 12; do
    "$sim" --seed "$seed" --write-ephemeris "$work/store-$seed.log" >/dev/null
done
/usr/bin/python3 - "$work" <<'PY'
import glob, sys
records = [None] * 32
for path in sorted(glob.glob(sys.argv[1] + "/store-*.log"), key=lambda p: int(p.split("-")[-1][:-4])):
    data = open(path, "rb").read()
    for i in range(32):
        record = data[i * 86:(i + 1) * 86]
        if records[i] is None and record[2:].count(0) <= 60:
            records[i] = record
records = [r if r is not None else bytes(86) for r in records]
open(sys.argv[1] + "/store.log", "wb").write(b"".join(records))
PY
/usr/bin/python3 "$server" --source "$work/store.log" --records 32 --root "$work/root" \
    >"$work/server.out" 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do grep -q '^PORT' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
port=$(awk '/^PORT/ {print $2}' "$work/server.out")
[[ -n "$port" ]] || { echo "agps_upload: the test FTP server did not start" >&2; exit 1; }

link="$work/gps"
bench_start_sim "$sim" "$link" --baud 9600 --line-rate-delay --command-reply-delay 0 --no-fix 0

mkdir -p "$work/download"
printf 'velkora\n' >"$work/password"
start=$(date +%s.%N)
status=0
"$cli" --port "$link" --baud 9600 agps --server 127.0.0.1 --ftp-port "$port" \
    --password-file "$work/password" --dir "$work/download" >"$work/cli.out" 2>"$work/cli.err" ||
    status=$?
end=$(date +%s.%N)

records=$(/usr/bin/python3 - "$work/store.log" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
print(sum(1 for i in range(0, len(data), 86) if data[i + 2:i + 86].count(0) <= 60))
PY
)
frames=$((records * 42))
awk -v start="$start" -v end="$end" -v frames="$frames" -v status="$status" 'BEGIN {
    seconds = end - start
    floor = frames * (94 + 9) * 10 / 115200
    printf "agps_upload: %d frames (42 files of %d non-empty records) in %.1f s; line floor %.1f s; ratio %.2f (target 1.5)\n",
        frames, frames / 42, seconds, floor, seconds / floor
    exit (status == 0 && seconds <= 1.5 * floor) ? 0 : 1
}' || { echo "agps_upload: exit status $status" >&2; tail -5 "$work/cli.err" >&2; exit 1; }
