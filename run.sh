#!/usr/bin/env bash
# Builds and starts Quorivantel.
#   ./run.sh            the demo: a night round from the sample data files, on a
#                       program folder of its own (build/demo-home) that holds the
#                       samples' test key, a register of their checkpoints and the
#                       samples themselves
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
    demo="$PWD/build/demo-home"
    mkdir -p "$demo"
    # Each file copied once: what the program changes there (the register)
    # stays, and the repository stays clean.
    for f in resources/demo/* resources/bitmaps/*.bmp resources/samples/*.vqf; do
        [[ -e "$demo/$(basename "$f")" ]] || cp "$f" "$demo/"
    done
    export QUORIVANTEL_HOME="$demo"
    if [[ $# -eq 1 ]]; then
        export XDG_CONFIG_HOME="$demo/config"
        ini="$XDG_CONFIG_HOME/VQ-21/TV/VQ-21/TV.ini"
        if [[ ! -e "$ini" ]]; then
            mkdir -p "$(dirname "$ini")"
            printf '[Emulation]\nEnabled=true\n' >"$ini"
        fi
        exec build/src/app/quorivantel --emulated
    fi
    exec build/src/app/quorivantel "$demo/VQ21_night_round.vqf"
fi
exec build/src/app/quorivantel "$@"
