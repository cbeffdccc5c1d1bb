#!/usr/bin/env bash
# Builds and starts Quorivantel. ./run.sh [FILE.vqf]
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build build --target quorivantel
exec build/src/app/quorivantel "$@"
