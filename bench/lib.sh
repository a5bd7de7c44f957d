# Shared by the bench scripts: the programs of a build, a work folder removed at exit, and a
# simulator on a link of its own that is stopped at exit.
#   source "$(dirname "$0")/lib.sh"

# bench_require NAME PROGRAM...: exits with "NAME: PROGRAM is not built" when one is missing.
bench_require() {
    local name=$1 program
    shift
    for program in "$@"; do
        [[ -x "$program" ]] || { echo "$name: $program is not built" >&2; exit 1; }
    done
}

bench_sim_pid=""
bench_work=""
bench_cleanup() {
    bench_stop_sim
    [[ -z "$bench_work" ]] || rm -rf "$bench_work"
}

# bench_workdir NAME: makes $bench_work, the settings folder in it, and the clean-up at exit.
bench_workdir() {
    bench_work=$(mktemp -d "${TMPDIR:-/tmp}/orbilux-$1.XXXXXX")
    export XDG_CONFIG_HOME="$bench_work/config"
    trap bench_cleanup EXIT
}

# bench_start_sim SIM LINK [OPTIONS...]: starts the simulator and waits up to 5 s for its link.
bench_start_sim() {
    local sim=$1 link=$2
    shift 2
    "$sim" --link "$link" "$@" >/dev/null &
    bench_sim_pid=$!
    local _
    for _ in $(seq 100); do
        [[ -e "$link" ]] && return 0
        sleep 0.05
    done
    echo "the simulator made no link at $link" >&2
    exit 1
}

# bench_stop_sim: Ctrl-C to the simulator started last, and wait for it.
bench_stop_sim() {
    if [[ -n "$bench_sim_pid" ]]; then
        kill -INT "$bench_sim_pid" 2>/dev/null || true
        wait "$bench_sim_pid" 2>/dev/null || true
        bench_sim_pid=""
    fi
}
