#!/usr/bin/env bash
# Runs every test of a build folder with ctest, each running test on an X display of its own.
#
# Many tests open windows, and a window that takes the keyboard focus takes it from every other
# window on its display: tests running side by side on one display would end each other's text
# edits and close each other's menus, the more often the busier the machine. So one Xvfb server
# is started per parallel job, ctest lends each running test one of them (a resource of the type
# "displays", see the tests' RESOURCE_GROUPS), and the test program connects to the display it
# was lent (tests/TestMain.cpp).
#
# The googletest tests are found when ctest starts (PRE_TEST discovery). A test program that
# fails to list its tests, or lists none, would leave only the tests added by hand, which pass:
# so the run fails unless ctest knows googletest tests, and it fails when no test matches.
#
# usage: scripts/run-tests.sh BUILD_DIR JOBS [more ctest arguments]
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR JOBS [ctest arguments]" >&2
    exit 2
fi

build_dir=$1
jobs=$2
shift 2

work=$(mktemp -d)
servers=()

stop_servers() {
    for pid in "${servers[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${servers[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_servers EXIT

# Each server picks a free display number itself and writes it once it accepts clients.
for ((i = 0; i < jobs; ++i)); do
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display-$i" >"$work/xvfb-$i.log" 2>&1 &
    servers+=($!)
done

ids=()
for ((i = 0; i < jobs; ++i)); do
    file="$work/display-$i"

    # Up to a minute for a busy machine; a server that ends on the way has failed.
    for ((tenths = 0; tenths < 600; ++tenths)); do
        [ "$(wc -l < "$file")" -ge 1 ] && break

        if ! kill -0 "${servers[$i]}" 2>/dev/null; then
            echo "Xvfb did not start:" >&2
            cat "$work/xvfb-$i.log" >&2
            exit 1
        fi

        sleep 0.1
    done

    number=$(tr -dc '0-9' < "$file")
    if [ -z "$number" ]; then
        echo "Xvfb gave no display number within a minute" >&2
        exit 1
    fi

    ids+=("{ \"id\": \"$number\", \"slots\": 1 }")
done

displays_file="$work/displays.json"
joined=$(IFS=,; echo "${ids[*]}")
echo "{ \"version\": { \"major\": 1, \"minor\": 0 }, \"local\": [ { \"displays\": [ $joined ] } ] }" > "$displays_file"

cd "$build_dir"

# Listing the tests runs the discovery; a discovery that fails makes the listing fail.
if ! ctest --show-only=json-v1 > "$work/tests.json"; then
    echo "ctest could not list the tests: the googletest discovery failed" >&2
    exit 1
fi

discovered=$(grep -c '"--gtest_filter=' "$work/tests.json" || true)
if [ "$discovered" -eq 0 ]; then
    echo "ctest knows no googletest test: the discovery found none" >&2
    exit 1
fi

echo "$discovered googletest tests discovered"
ctest --resource-spec-file "$displays_file" --no-tests=error -j "$jobs" "$@"
