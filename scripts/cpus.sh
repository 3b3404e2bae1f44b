#!/usr/bin/env bash
# Prints how many processors this shell may really use: nproc counts the
# processors it may be scheduled on, but a container's CPU quota (cgroup
# v2 cpu.max, v1 cfs quota) can allow fewer, and a test run sized by nproc
# alone then starves its own timed tests.
set -euo pipefail

count=$(nproc)
quota=""
period=""
if [[ -r /sys/fs/cgroup/cpu.max ]]; then
  read -r quota period < /sys/fs/cgroup/cpu.max
elif [[ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us && -r /sys/fs/cgroup/cpu/cpu.cfs_period_us ]]; then
  quota=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
  period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
fi
if [[ "$quota" =~ ^[0-9]+$ && "$period" =~ ^[0-9]+$ && "$period" -gt 0 ]]; then
  allowed=$(((quota + period - 1) / period))
  if ((allowed >= 1 && allowed < count)); then count=$allowed; fi
fi
echo "$count"
