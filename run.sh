#!/usr/bin/env bash
# Builds and starts Quorivantel.
#   ./run.sh            the demo: a night round from the sample data files, on a
#                       program folder of its own (build/demo-home) that holds the
#                       samples' test key, a register of their checkpoints and the
#                       samples themselves; its per-user settings live in
#                       build/demo-home/config-plain, so yours stay as they are
#   ./run.sh --emulated the demo with no hardware: an emulated USB reader and an
#                       emulated 1-Wire adapter, each with a collector holding the
#                       sample night round, on the same program folder; its per-user
#                       settings (emulation on) live in build/demo-home/config, so
#                       yours stay as they are
#   ./run.sh FILE.vqf   opens that data file, with the normal program folder
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build build --target quorivantel
if [[ $# -eq 0 || ( $# -eq 1 && $1 == --emulated ) ]]; then
    . tools/demo-home.sh
    demo_home "$PWD/build/demo-home" "$@"
    [[ $# -eq 1 ]] && exec build/src/app/quorivantel --emulated
    exec build/src/app/quorivantel "$QUORIVANTEL_HOME/VQ21_night_round.vqf"
fi
exec build/src/app/quorivantel "$@"
