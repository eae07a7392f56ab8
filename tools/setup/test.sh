#!/usr/bin/env bash
# Installs what is missing, builds the debug configuration with warnings as errors and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/setup/install-deps.sh
cmake --preset debug -DSORVEN_WERROR=ON >/dev/null
cmake --build --preset debug
ctest --preset debug -j"$(nproc)"
