#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (24-bit colour, 96 dpi),
# stopping the server afterwards whatever the command's outcome.
set -euo pipefail

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done

# -dpi 96: the standard scale of the layout (Xvfb's own default is 100).
# -noreset: by default the server resets whenever its last client leaves, and
# a test connecting at that moment fails to open the display.
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 -noreset >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$server" 2>/dev/null || { echo "Xvfb failed to start" >&2; exit 1; }
  sleep 0.1
done

DISPLAY=":$display" "$@"
