#!/usr/bin/env bash
# Runs a command and passes only when it ends with the exit code given: the negative control of
# a check passes when the check fails for what it looks for, not when it could not run at all.
#
# usage: tests/scripts/expect-exit-code.sh CODE COMMAND [ARGUMENTS...]
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 CODE COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

expected=$1
shift

"$@"
actual=$?

if [ "$actual" -ne "$expected" ]; then
    echo "expected exit code $expected, got $actual from: $*" >&2
    exit 1
fi

echo "exit code $expected, as expected"
