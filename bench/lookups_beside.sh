#!/bin/bash
# An honest look-up's answer time beside another build of the program, under
# the same load in the same minutes:
#
#   bench/lookups_beside.sh OTHER_PROGRAM [--runs 3] [--minutes 5]
#
# Each run starts two soaks at once (build/bench/bench_link_soak: 130
# workstations of sessions and 20 that look their valid card up once a
# minute, a third after mistyped numbers), one against build/rorizarur and one
# against OTHER_PROGRAM (the program of another tree, built in a worktree of
# its own), so that both share whatever else the machine runs; the runs
# alternate which starts first. It prints the load and the cores, and each
# run's wall time from the valid card's enquiry to its answer on each side.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
other=${1:?"the other program"}; shift
runs=3; minutes=5
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
soak=$here/build/bench/bench_link_soak
this=$here/build/rorizarur
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "cores $(nproc); each run $minutes minutes, 130 workstations and 20 honest look-ups a side"
for ((r = 1; r <= runs; ++r)); do
    sides=(this other)
    ((r % 2 == 0)) && sides=(other this)
    pids=()
    for side in "${sides[@]}"; do
        program=$this; [ "$side" = other ] && program=$other
        "$soak" --minutes "$minutes" --after 0 --stations 130 --lookups 20 --program "$program" >"$out/$side" 2>&1 &
        pids+=($!)
    done
    before=$(cut -d' ' -f1-3 /proc/loadavg)
    wait "${pids[@]}" || true
    echo "run $r (load average $before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
    for side in this other; do
        printf '  %-5s %s\n' "$side" "$(sed -n 's/^honest look-ups: //p' "$out/$side")"
    done
done
