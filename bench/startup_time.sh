#!/usr/bin/env bash
# The start of lectora to its login window beside two floors, all on a fresh Xvfb display,
# pinned to the same cores, taken in turns: from the start of the process to the X
# server's map of the window.
# - hello_world: a Qt program that shows one Chinese label (startup_hello.cpp);
# - two_windows: a Qt program that shows the program's own start-up picture, painted at
#   once, and then a dialog with the login's fields (startup_two_windows.cpp): the start's
#   order alone, without the libraries, settings and databases the login is prepared with.
# Prints one JSON line with the medians of the rounds, the splash's map and the ratios,
# and the same for the CPU time each had used by then (the figure to compare on a busy
# machine).
#   bash bench/startup_time.sh [cores] [rounds]   (default 0,1 and 9; build/ is used)
set -euo pipefail
cores=${1:-0,1}
rounds=${2:-9}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${LECTORA_BUILD_DIR:-$repo/build}
cmake --build "$build" --parallel 4 --target lectora lectorasetup startup_hello startup_two_windows startup_watch >/dev/null
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$build/bin/lectorasetup" --unattended --no-shortcuts --target "$work/lib" --admin-password bench \
  >/dev/null
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display QT_QPA_PLATFORM=xcb
watch() { taskset -c "$cores" "$build/bench/startup_watch" "$@"; }
# A first run of each, untimed: the files are read from the disk cache afterwards.
watch hello "$build/bench/startup_hello" >/dev/null
watch 登录 "$build/bench/startup_two_windows" >/dev/null
watch 登录 "$work/lib/BIN/lectora" >/dev/null
for _ in $(seq "$rounds"); do
  watch hello "$build/bench/startup_hello" >>"$work/hello"
  watch 登录 "$build/bench/startup_two_windows" >>"$work/two"
  watch 登录 "$work/lib/BIN/lectora" >>"$work/lectora"
done
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
hello=$(awk '{ print $2 }' "$work/hello" | median)
hello_cpu=$(awk '{ print $3 }' "$work/hello" | median)
two=$(awk '{ print $2 }' "$work/two" | median)
login_cpu=$(awk '{ print $3 }' "$work/lectora" | median)
splash=$(awk '{ print $1 }' "$work/lectora" | median)
login=$(awk '{ print $2 }' "$work/lectora" | median)
printf '{"name":"start_to_login_window","cores":"%s","rounds":%d,"login_ms":%s,"splash_ms":%s,' \
  "$cores" "$rounds" "$login" "$splash"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '"hello_world_ms":%s,"ratio":%s,"two_windows_ms":%s,"ratio_to_two_windows":%s,' \
  "$hello" "$(ratio "$login" "$hello")" "$two" "$(ratio "$login" "$two")"
printf '"login_cpu_ms":%s,"hello_world_cpu_ms":%s,"cpu_ratio":%s}\n' \
  "$login_cpu" "$hello_cpu" "$(ratio "$login_cpu" "$hello_cpu")"
