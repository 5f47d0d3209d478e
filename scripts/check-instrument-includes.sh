#!/usr/bin/env bash
# Fails when code outside the instrument stage includes one of its headers. The layers run one
# way: the instrument stage (src/instrument) uses the engine and the frame, never the reverse;
# the engine and the frame reach the stage only through InstrumentStage, which Kelvara Studio's
# entry point hands over. That entry point is the one file outside the stage that names it.
#
# usage: scripts/check-instrument-includes.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 SOURCE_DIR" >&2
    exit 2
fi

cd "$1"

offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]instrument/' --include='*.h' --include='*.cpp' . \
                | grep -vE '^\./instrument/' | grep -vE '^\./editions/MainKelvaraStudio\.cpp:' || true)

if [ -n "$offenders" ]; then
    echo "These files outside the instrument stage include its headers:"
    echo "$offenders" | sed 's/^/    /'
    exit 1
fi

echo "Only the instrument stage and Kelvara Studio's entry point include the stage's headers"
