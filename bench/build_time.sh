#!/usr/bin/env bash
# Times a clean configure, build and full test run of the committed tree on two cores,
# with ccache off, as the slowest CI machine would see it. Prints one JSON line.
#   bash bench/build_time.sh [cores]   (default 0,1)
set -euo pipefail
cores=${1:-0,1}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$repo" "$work/src"
cd "$work/src"
start=$(date +%s)
CCACHE_DISABLE=1 taskset -c "$cores" bash scripts/test >"$work/log" 2>&1 || { tail -20 "$work/log"; exit 1; }
end=$(date +%s)
printf '{"name":"clean_build_and_tests","cores":"%s","seconds":%d}\n' "$cores" $((end - start))
