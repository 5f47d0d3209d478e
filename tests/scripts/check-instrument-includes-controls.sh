#!/usr/bin/env bash
# Negative controls of scripts/check-instrument-includes.sh: in a source folder in miniature, each
# way of spelling an include that reaches the instrument stage must fail the check, and the
# includes that stay outside it (or are allowed) must pass.
#
# usage: tests/scripts/check-instrument-includes-controls.sh CHECK_SCRIPT
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 CHECK_SCRIPT" >&2
    exit 2
fi

check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/control-cases.sh
source "$(dirname "$0")/control-cases.sh"

# Each case: the file (under src) that gets the include line, the line, and whether the check passes.
cases=(
    'ui/frame/View.cpp|#include "ui/Panel.h"|passes'
    'ui/frame/View.cpp|#include "instrumentation/Meter.h"|passes'
    'ui/frame/View.cpp|// #include "instrument/Stage.h"|passes'
    'ui/frame/View.cpp|#include "../instrument/Stage.h"|passes'
    'instrument/Other.cpp|#include "instrument/Stage.h"|passes'
    'instrument/Other.cpp|#include "Stage.h"|passes'
    'ui/frame/View.cpp|#include "instrument/Stage.h"|fails'
    'ui/frame/View.cpp|#include <instrument/Stage.h>|fails'
    'ui/frame/View.h|  #  include "instrument/Stage.h"|fails'
    'ui/View.cpp|#include "../instrument/Stage.h"|fails'
    'ui/frame/View.cpp|#include "../../instrument/Stage.h"|fails'
    'ui/frame/View.cpp|#include "./../../instrument/Stage.h"|fails'
    'ui/frame/View.cpp|#include "ui/../instrument/Stage.h"|fails'
    'ui/frame/View.cpp|#include "../../../src/instrument/Stage.h"|fails'
    'Top.cpp|#include "./instrument/Stage.h"|fails'
    'engine/Engine.cpp|#include "../instrument"|fails'
)

for entry in "${cases[@]}"; do
    IFS='|' read -r file line expected <<< "$entry"

    tree="$work/case/src"
    rm -rf "$work/case"
    mkdir -p "$tree/instrument" "$tree/ui/frame" "$tree/editions" "$tree/engine"
    echo '#pragma once' > "$tree/instrument/Stage.h"
    echo '#pragma once' > "$tree/ui/Panel.h"
    echo '#include "instrument/Stage.h"' > "$tree/editions/MainKelvaraStudio.cpp"
    mkdir -p "$(dirname "$tree/$file")"
    printf '#include <vector>\n%s\n' "$line" >> "$tree/$file"

    run_case "$file with '$line'" "$expected" "$work/output" bash "$check" "$tree"
done

finish_cases "${#cases[@]}"
