#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the demo game.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/setup/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target sorven demo
exec build/release/src/shell/sorven "$@" build/release/examples/demo
