#!/usr/bin/env bash
# Converts one generated NMEA file (N one-second epochs of GGA, GSA, RMC and VTG along a track
# that crosses into the western and southern hemispheres; 200 000 epochs make about 47 MB) into a
# KML track with `orbilux-cli kml --out` and with gpsbabel, prints both wall-clock times and their
# ratio, and checks that the two tracks hold the same coordinates to 1e-6 degrees (our converter
# repeats a fix for each sentence up to the next GGA; consecutive repeats are collapsed first).
# gpsbabel is installed when missing.
#
#   bench/kml_vs_gpsbabel.sh [--epochs N] [BUILD_DIR]
#
# Exit 0 when the coordinates agree, 1 otherwise.
set -euo pipefail

epochs=200000
build=build
while [[ $# -gt 0 ]]; do
    case "$1" in
        --epochs) epochs="$2"; shift 2 ;;
        -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
        *) build="$1"; shift ;;
    esac
done
cli="$build/src/cli/orbilux-cli"
[[ -x "$cli" ]] || { echo "kml_vs_gpsbabel: $cli is not built" >&2; exit 1; }

if ! command -v gpsbabel >/dev/null; then
    echo "Installing gpsbabel"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -qq gpsbabel >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orbilux-kml-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
input="$work/track.txt"

python3 - "$epochs" "$input" <<'PY'
import sys
from functools import reduce

epochs, path = int(sys.argv[1]), sys.argv[2]

def sentence(body):
    return "$%s*%02X\r\n" % (body, reduce(lambda a, c: a ^ ord(c), body, 0))

def nmea(value, width, positive, negative):
    hemisphere = positive if value >= 0 else negative
    value = abs(value)
    degrees = int(value)
    return "%0*d%07.4f" % (width, degrees, (value - degrees) * 60), hemisphere

with open(path, "w", newline="") as out:
    for k in range(epochs):
        # West through the prime meridian and south across the equator, about 11 m a second.
        lat = 0.5 - k * 0.00002
        lon = 1.0 - k * 0.00003
        h, m, s = (k // 3600) % 24, (k // 60) % 60, k % 60
        day = 1 + (k // 86400) % 28
        t = "%02d%02d%02d.000" % (h, m, s)
        la, ns = nmea(lat, 2, "N", "S")
        lo, ew = nmea(lon, 3, "E", "W")
        out.write(sentence("GPGGA,%s,%s,%s,%s,%s,1,08,0.9,%.1f,M,17.0,M,," % (t, la, ns, lo, ew, 40 + k % 50)))
        out.write(sentence("GPGSA,A,3,02,05,07,09,13,16,20,30,,,,,1.6,0.9,1.3"))
        out.write(sentence("GPRMC,%s,A,%s,%s,%s,%s,21.6,236.3,%02d0226,,,A" % (t, la, ns, lo, ew, day)))
        out.write(sentence("GPVTG,236.3,T,,M,21.6,N,40.0,K,A"))
PY
echo "Input: $(stat -c %s "$input") bytes, $epochs epochs"

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

ours=$(seconds "$cli" kml --out "$work/ours.kml" "$input")
theirs=$(seconds gpsbabel -i nmea -f "$input" -o kml,points=0,lines=1 -F "$work/gpsbabel.kml")
printf 'orbilux-cli kml: %.3f s\n' "$ours"
printf 'gpsbabel:        %.3f s\n' "$theirs"
printf 'ratio:           %.1f x (target: 10 x or more)\n' "$(echo "$theirs / $ours" | bc -l)"

python3 - "$work/ours.kml" "$work/gpsbabel.kml" <<'PY'
import re, sys

def coordinates(path):
    text = open(path, encoding="utf-8").read()
    points = []
    for block in re.findall(r"<coordinates>(.*?)</coordinates>", text, re.S):
        for item in block.split():
            lon, lat = item.split(",")[:2]
            points.append((float(lon), float(lat)))
    return points

ours = coordinates(sys.argv[1])
collapsed = [p for i, p in enumerate(ours) if i == 0 or p != ours[i - 1]]
theirs = coordinates(sys.argv[2])
print("points: ours %d (%d after collapsing repeats), gpsbabel %d" % (len(ours), len(collapsed), len(theirs)))
if len(collapsed) != len(theirs):
    print("kml_vs_gpsbabel: the tracks differ in length")
    sys.exit(1)
worst = max((max(abs(a[0] - b[0]), abs(a[1] - b[1])) for a, b in zip(collapsed, theirs)), default=0)
print("largest difference: %.2e degrees" % worst)
if worst > 1e-6 + 1e-12:
    print("kml_vs_gpsbabel: coordinates differ by more than 1e-6 degrees")
    sys.exit(1)
PY
