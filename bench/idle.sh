#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Processor time eck uses while a choice waits for a key: the data file menu
# of the bundled examples, left alone in a terminal for 10 seconds. The goal
# is below 1 % of one core; a choice loop that polled without pause would
# take 100 %.
#   bench/idle.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
eck=$(readlink -f "${1:?usage: idle.sh BUILD_DIR [SECONDS]}/eck")
seconds=${2:-10}
[ -x "$eck" ] || { echo "idle: no eck in $1" >&2; exit 1; }

# shellcheck source=../tests/e2e/harness.sh
. "$here/../tests/e2e/harness.sh"
harness_begin
cp -r "$here/../examples/." "$work/"

tm new-session -d -s idle -x 80 -y 25 -c "$work" "env LANG=C.UTF-8 TERM=screen $eck"
wait_for idle "$MENU" 5 || { echo "idle: the menu did not come" >&2; exit 1; }
pid=$(tm display -p -t idle '#{pane_pid}')  # env hands its process on to eck
[ "$(cat "/proc/$pid/comm")" = eck ] || { echo "idle: eck is not the pane's process" >&2; exit 1; }
sleep 1  # let start-up settle

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks)
s1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$s0" -v b="$s1" 'BEGIN {
  cpu = t / hz; wall = b - a
  printf "idle: eck used %.3f s of processor time in %.1f s while a choice waited: %.2f %% of one core (goal < 1 %%)\n", cpu, wall, 100 * cpu / wall
}'
