#!/bin/bash
# Removes an end-to-end world once the process that made it is gone, however
# it ended (a SIGKILL included): the world's programs run as root, in process
# groups of their own and inside a network namespace, and would otherwise
# outlive it.
#
#   world_guard.sh FD FOLDER NETNS
#
# FD is the reading end of a pipe whose writing end only the world's owner
# holds. The owner writes "done" once it has removed the world itself; end of
# file without it means the owner died. Then the guard kills the process
# groups listed in FOLDER/groups (one id a line) and every process in the
# namespace, deletes the namespace and its /etc/netns entry, and removes
# FOLDER. It starts itself again detached from the owner (a session of its
# own, its parent init), so that neither a terminal's interrupt nor a test
# runner that kills the owner's whole process tree reaches it.
set -u
fd=$1 folder=$2 netns=$3

if [ -z "${WEXEN_WORLD_GUARD_DETACHED:-}" ]; then
  WEXEN_WORLD_GUARD_DETACHED=1 exec setsid -f "$BASH" "$0" "$@"
fi
trap '' INT TERM HUP QUIT
exec </dev/null >/dev/null 2>&1

word=""
IFS= read -r -u "$fd" word || true
eval "exec $fd<&-"
[ "$word" = done ] && exit 0

kill_world() {
  if [ -f "$folder/groups" ]; then
    while read -r group; do
      [ -n "$group" ] && kill -KILL -- "-$group"
    done <"$folder/groups"
  fi
  for pid in $(ip netns pids "$netns"); do kill -KILL "$pid"; done
}

for _ in $(seq 100); do
  kill_world
  [ -z "$(ip netns pids "$netns")" ] && break
  sleep 0.1
done
ip netns delete "$netns"
rm -rf -- "/etc/netns/$netns" "$folder"
