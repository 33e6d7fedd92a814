#!/usr/bin/env bash
# Times a clean configure, build and full test run of the committed tree on two cores,
# with ccache off, as the slowest CI machine would see it. Prints one JSON line: the
# wall-clock seconds, the CPU seconds (user + sys) of each phase, and the build steps.
# On a shared machine the CPU figures are the ones to compare.
#   bash bench/build_time.sh [cores] [rev]   (default 0,1 and HEAD)
set -euo pipefail
cores=${1:-0,1}
rev=${2:-HEAD}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$repo" "$work/src"
git -C "$work/src" checkout -q "$rev"
cd "$work/src"
export CCACHE_DISABLE=1 QT_QPA_PLATFORM=offscreen
jobs=$(taskset -c "$cores" nproc)
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
timed() { # phase command...: runs the command on the cores, its times into $work/<phase>
  local phase=$1
  shift
  taskset -c "$cores" /usr/bin/time -f '%e %U %S' -o "$work/$phase" "$@" >>"$work/log" 2>&1 \
    || { tail -30 "$work/log"; exit 1; }
}
start=$(date +%s)
timed configure cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
timed build cmake --build build --parallel "$jobs"
timed tests ctest --test-dir build --output-on-failure --parallel "$jobs"
end=$(date +%s)
cpu() { awk '{ printf "%.0f", $2 + $3 }' "$work/$1"; }
steps=$(grep -o '^\[[0-9]*/[0-9]*\]' "$work/log" | tail -1 | sed 's/.*\///; s/\]//')
printf '{"name":"clean_build_and_tests","cores":"%s","rev":"%s","seconds":%d,' \
  "$cores" "$(git rev-parse --short HEAD)" $((end - start))
printf '"cpu_configure":%s,"cpu_build":%s,"cpu_tests":%s,"build_steps":%s}\n' \
  "$(cpu configure)" "$(cpu build)" "$(cpu tests)" "${steps:-0}"
