#!/usr/bin/env bash
# Installs what is missing, builds the release configuration (runtime and tools) and runs the
# demo game. Without a display it runs headless and writes what it drew to demo.bmp.
set -euo pipefail
here=$PWD
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
tools/setup/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target sorven demo svasm svarc svpic svdebug
sorven=$root/build/release/src/shell/sorven
demo=$root/build/release/examples/demo
cd "$here"  # relative paths in the options are the caller's
play=(--input "$root/examples/demo/headless_play.txt")  # nobody is there to click
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && " $* " != *" --headless "* ]]; then
  picture=$here/demo.bmp
  echo "demo.sh: no display; running headless, the picture goes to $picture"
  "$sorven" --headless --virtual-clock "${play[@]}" --dump-screen "$picture" "$@" "$demo"
  echo "demo.sh: the demo drew $picture"
  exit 0
fi
[[ " $* " == *" --headless "* ]] || play=()
exec "$sorven" "${play[@]}" "$@" "$demo"
