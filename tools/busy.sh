#!/usr/bin/env bash
# Makes this machine as busy as a laptop that builds beside the tests: four
# busy loops per core and one writer per two cores that writes a file and
# syncs every block (dd oflag=sync), for a given number of seconds or until
# it is stopped (Ctrl+C, SIGTERM). It counts the cores it may run on, so
# that pinned it loads only those:
#
#   taskset -c 5-7 bash tools/busy.sh            # until stopped
#   taskset -c 5-7 bash tools/busy.sh -t 600     # for ten minutes
#   taskset -c 5-7 ctest -R '^app_' ...          # the tests on the same cores
#
# Options:
#   -t SECONDS   stop after that long (default: run until stopped)
#   -l N         busy loops per core (default 4)
#   -w N         cores per synced writer (default 2)
#   -d FOLDER    folder for the writers' files (default: $TMPDIR or /tmp);
#                it must lie on a disk, not in memory, for the syncs to wait
#
# The writers' files (16 MiB each, written over and over) are removed at the
# end; the script ends the loops and writers it started, and nothing else.
set -euo pipefail

seconds=0
loopsPerCore=4
coresPerWriter=2
folder=${TMPDIR:-/tmp}
while getopts "t:l:w:d:h" option; do
  case $option in
    t) seconds=$OPTARG ;;
    l) loopsPerCore=$OPTARG ;;
    w) coresPerWriter=$OPTARG ;;
    d) folder=$OPTARG ;;
    *) sed -n '2,21p' "$0" >&2; exit 2 ;;
  esac
done
for n in "$seconds" "$loopsPerCore" "$coresPerWriter"; do
  if ! [[ $n =~ ^[0-9]+$ ]]; then
    echo "busy.sh: '$n' is not a whole number" >&2
    exit 2
  fi
done
if [ "$coresPerWriter" -lt 1 ]; then
  echo "busy.sh: -w needs at least 1" >&2
  exit 2
fi

# nproc counts the cores of this process's affinity (taskset).
cores=$(nproc)
loops=$((cores * loopsPerCore))
writers=$(((cores + coresPerWriter - 1) / coresPerWriter))
work=$(mktemp -d "$folder/busy.XXXXXX")

# Each loop and writer runs in a process group of its own (job control),
# so that stopping a writer stops its dd with it.
set -m
pids=()
stop() {
  trap - EXIT INT TERM HUP
  for pid in "${pids[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf -- "$work"
}
trap stop EXIT
trap 'exit 0' INT TERM HUP

for ((i = 0; i < loops; ++i)); do
  (
    trap - EXIT INT TERM HUP
    while :; do :; done
  ) &
  pids+=($!)
done
for ((i = 0; i < writers; ++i)); do
  (
    trap - EXIT INT TERM HUP
    while :; do
      dd if=/dev/zero of="$work/writer$i" bs=64k count=256 oflag=sync status=none
    done
  ) &
  pids+=($!)
done
echo "busy.sh: $loops busy loops and $writers synced writers on $cores cores (pid $$)" >&2

if [ "$seconds" -gt 0 ]; then
  sleep "$seconds" &
  pids+=($!)
  wait "$!" || true
else
  # Until stopped: wait returns when a trapped signal comes.
  while :; do
    wait || true
  done
fi
