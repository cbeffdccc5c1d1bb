#!/usr/bin/env bash
# Builds Quorivantel and runs every test with ctest. With QV_FUZZ=ON it also
# builds the fuzz targets with clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_TESTS=ON -DQV_BENCH=ON >/dev/null
cmake --build build-test -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-test --output-on-failure -j "$jobs"
# The options of each target, and those of all ("*"), from fuzz/options.
fuzz_options() {
    awk -v t="$1" '$1 == "*" || $1 == t { $1 = ""; print }' fuzz/options
}
if [[ "${QV_FUZZ:-OFF}" == ON ]]; then
    CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs"
    for f in build-fuzz/fuzz/fuzz_*; do
        [[ -f "$f" && -x "$f" ]] || continue
        name=$(basename "$f" | sed 's/^fuzz_//')
        echo "fuzzing $name for ${QV_FUZZ_SECONDS:-20}s"
        # New inputs go to the build folder; the committed seeds are only read.
        work="build-fuzz/corpus/$name"
        # Crashing and slow inputs are written there too, not into the sources.
        artifacts="build-fuzz/artifacts/$name/"
        mkdir -p "$work" "$artifacts"
        args=($(fuzz_options "$name") -artifact_prefix="$artifacts" "$work")
        [[ -d "fuzz/corpus/$name" ]] && args+=("fuzz/corpus/$name")
        QT_QPA_PLATFORM=offscreen "$f" -max_total_time="${QV_FUZZ_SECONDS:-20}" "${args[@]}" 2>&1 | tail -3
    done
fi
