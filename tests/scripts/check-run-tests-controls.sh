#!/usr/bin/env bash
# Negative controls of scripts/run-tests.sh: a run whose googletest discovery failed or found
# nothing, or in which no test matched, must fail; a run of discovered tests that pass, pass.
# Each case is a build folder in miniature (tests/scripts/fake-discovery) whose stand-in test
# program lists its tests as the case says.
#
# usage: tests/scripts/check-run-tests-controls.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 SOURCE_DIR" >&2
    exit 2
fi

source_dir=$(cd "$1" && pwd -P)
project="$source_dir/tests/scripts/fake-discovery"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/control-cases.sh
source "$(dirname "$0")/control-cases.sh"

# Each case: its name, how the program lists its tests ("unbuilt": there is no program), more
# ctest arguments, and whether the run passes.
cases=(
    'discovered tests pass|lists||passes'
    'the discovery fails|fails||fails'
    'the discovery finds nothing|nothing||fails'
    'the test program was not built|unbuilt||fails'
    'no test matches|lists|-R NoSuchTest|fails'
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name listing arguments expected <<< "$entry"
    build="$work/build-$listing-${#arguments}"
    program="$project/fake-test-program.sh"
    [ "$listing" = unbuilt ] && program="$work/no-such-program"

    if ! cmake -S "$project" -B "$build" -DFAKE_TEST_PROGRAM="$program" > "$work/configure.log" 2>&1; then
        echo "WRONG: $name: the build folder in miniature was not configured:"
        sed 's/^/    /' "$work/configure.log"
        failures=$((failures + 1))
        continue
    fi

    # shellcheck disable=SC2086 # the arguments are words
    run_case "$name: the run" "$expected" "$work/output" \
        env FAKE_LISTING="$listing" bash "$source_dir/scripts/run-tests.sh" "$build" 1 $arguments
done

finish_cases "${#cases[@]}"
