#!/usr/bin/env bash
# Runs a command on an X display of its own: a fresh Xvfb that nothing but the command talks to.
# The other tests share one display, and their traffic reaches every program on it; a window
# that waits for the next event (a mouse move) to paint would be rescued by it unnoticed.
set -euo pipefail

number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$number_file"' EXIT

# The server writes its display number once it accepts clients.
for _ in $(seq 1 300); do
    [ -s "$number_file" ] && break
    kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done

[ -s "$number_file" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$number_file")" "$@"
