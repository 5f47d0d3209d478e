#!/usr/bin/env bash
# Runs every fuzz target in turn for the given number of seconds, each on a working copy of its
# seed files (tests/fuzz/seeds/<target>), under Xvfb (some targets build JUCE components).
# Usage: scripts/run-fuzzers.sh <folder of the fuzz targets> [seconds per target]
set -euo pipefail

targets_dir=${1:?folder of the fuzz targets}
seconds=${2:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

for target in "$targets_dir"/*Fuzzer; do
    name=$(basename "$target")
    corpus="$work/$name"
    mkdir -p "$corpus"
    if [ -d "$root/tests/fuzz/seeds/$name" ]; then
        cp -r "$root/tests/fuzz/seeds/$name/." "$corpus/"
    fi
    echo "== $name: $seconds s"
    (cd "$work" && xvfb-run -a -s "-screen 0 1280x800x24" "$target" -max_total_time="$seconds" \
        -max_len=65536 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 "$corpus")
done
