#!/usr/bin/env bash
# Builds the launcher and starts it.
#
#   bash scripts/run.sh                    the demo world: the launcher on this display with a
#                                          demo store and sample games, all on this machine,
#                                          removed again when the window closes
#   bash scripts/run.sh --screenshot FILE  the demo world under Xvfb: saves a picture of the
#                                          loaded store page and ends (no display needed)
#   bash scripts/run.sh --plain [ARGS...]  the launcher alone, as a player starts it
#
# The demo world needs root for its network namespace; as another user the script asks sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=demo
screenshot=""
case "${1:-}" in
  --plain)
    mode=plain
    shift
    ;;
  --screenshot)
    if [ $# -ne 2 ]; then
      echo "usage: bash scripts/run.sh [--plain [ARGS...] | --screenshot FILE]" >&2
      exit 2
    fi
    screenshot=$(realpath -m "$2")
    ;;
  "") ;;
  *)
    echo "usage: bash scripts/run.sh [--plain [ARGS...] | --screenshot FILE]" >&2
    exit 2
    ;;
esac

if [ "$mode" = demo ] && [ -z "$screenshot" ] && [ -z "${DISPLAY:-}" ]; then
  echo "run: there is no display to show the launcher on (DISPLAY is not set); run this from a" \
    "desktop session, or save a picture of the demo with: bash scripts/run.sh --screenshot demo.png" >&2
  exit 1
fi

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what runs: the launcher, and for the demo world its program (the test
# programs are scripts/test.sh's to build; on a small machine they are most
# of a whole build).
targets=(wexen-store)
[ "$mode" = demo ] && targets+=(wexen-demo-world)
cmake --build build -j"$(bash scripts/cpus.sh)" --target "${targets[@]}"
if [ ! -x build/wexen-store ]; then
  echo "run: the launcher window is not built yet (build/wexen-store is missing)" >&2
  exit 1
fi

if [ "$mode" = plain ]; then
  exec build/wexen-store "$@"
fi

demo=(build/demo/wexen-demo-world)
[ -n "$screenshot" ] && demo+=(--screenshot "$screenshot")
# The X server's cookie: the launcher gets a home folder of its own, so the default
# ~/.Xauthority has to be named.
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
  export XAUTHORITY="$HOME/.Xauthority"
fi
if [ "$(id -u)" -ne 0 ]; then
  demo=(sudo --preserve-env=DISPLAY,XAUTHORITY,DBUS_SESSION_BUS_ADDRESS -- "${demo[@]}")
fi

# The demo program removes its world when the launcher's window closes or when it is told to
# stop (an interrupt reaches it directly, as does a signal to this script's process, which it
# becomes); if it is killed outright, its watchdog removes the world within a few seconds.
exec "${demo[@]}"
