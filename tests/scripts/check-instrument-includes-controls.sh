#!/usr/bin/env bash
# Negative controls of scripts/check-instrument-includes.sh: in a source folder and a build folder
# in miniature, each way of spelling an include that reaches the instrument stage (with any of the
# directives that include, in a file of any name, through a symbolic link), each computed include
# outside the stage, each symbolic link into it and each way of giving the core or what the Midi
# Effect links an include folder in the stage, must fail the check; the includes, links and
# folders that stay outside it (or are allowed) must pass; compile commands the check cannot read
# must stop it as one that could not look.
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

# In a UTF-8 locale a byte that is not UTF-8 makes a file binary to grep: the check must read such
# a file all the same.
export LC_ALL=C.UTF-8

# The targets whose include folders the check looks through, as the build names them: the core
# and what the Midi Effect links. kelvara_instrument is the stage's own library.
checked_targets=(kelvara_core KelvaraStudioMidiEffect kelvara_resources)

# Each case: the file (under src) that gets the include line, the line, what the build gives
# besides the source folder ("TARGET: OPTIONS" as they stand in the compile command, "no compile
# commands", "a checked target without compile commands"), and whether the check passes, fails
# (finds the stage) or cannot look; then, where the case needs one, a symbolic link to make
# ("LINK -> TARGET", the link under src, its target as ln -s takes it). In the line, \xe9 stands
# for that byte (an e with an acute accent in Latin-1, which is no UTF-8). @SRC@ is the source
# folder, @CASE@ the folder that holds it, a link to the stage ("stage-link") and the build folder
# ("out/build": compile commands give folders relative to it).
cases=(
    'ui/frame/View.cpp|#include "ui/Panel.h"||passes'
    'ui/frame/View.cpp|#include "instrumentation/Meter.h"||passes'
    'ui/frame/View.cpp|// #include "instrument/Stage.h"||passes'
    'ui/frame/View.cpp|#include "../instrument/Stage.h"||passes'
    'instrument/Other.cpp|#include "instrument/Stage.h"||passes'
    'instrument/Other.cpp|#include "Stage.h"||passes'
    'ui/frame/View.cpp|#include "instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include <instrument/Stage.h>||fails'
    'ui/frame/View.h|  #  include "instrument/Stage.h"||fails'
    'ui/View.cpp|#include "../instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include "../../instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include "./../../instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include "ui/../instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include "../../../src/instrument/Stage.h"||fails'
    'Top.cpp|#include "./instrument/Stage.h"||fails'
    'engine/Engine.cpp|#include "../instrument"||fails'
    'ui/frame/View.cpp|#include "@SRC@/instrument/Stage.h"||fails'

    # The other directives that include, and files of any name.
    'ui/frame/View.cpp|#include_next "instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include_next <instrument/Stage.h>||fails'
    'ui/View.cpp|  # include_next "../instrument/Stage.h"||fails'
    'ui/frame/View.mm|#import "instrument/Stage.h"||fails'
    'ui/frame/View.cpp|%:include "instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include_next <vector>||passes'
    'ui/frame/View.mm|#import <vector>||passes'
    'ui/frame/View.inl|#include "instrument/Stage.h"||fails'
    'engine/Includes|#include "instrument/Stage.h"||fails'
    'ui/frame/View.cpp|#include "instrument/Stage.h" // caf\xe9 (Latin-1)||fails'
    'ui/frame/View.inl|#include "ui/Panel.h"||passes'
    'ui/frame/View.cpp|#include "ui/Panel.h" // not "instrument/Stage.h"||passes'

    # Computed includes: the check cannot follow them outside the stage.
    'ui/frame/View.cpp|#include STAGE_HEADER|kelvara_core: -DSTAGE_HEADER=\"instrument/Stage.h\"|fails'
    'ui/frame/View.inl|#include_next STAGE_HEADER||fails'
    'ui/frame/View.cpp|#include /* the stage */ "instrument/Stage.h"||fails'
    'instrument/Other.cpp|#include STAGE_HEADER||passes'
    'editions/MainKelvaraStudio.cpp|#include STAGE_HEADER||passes'

    # Symbolic links below src: one into the stage is wrong in itself; includes are followed
    # through the others as the file system does.
    'ui/frame/View.cpp|#include "engine/Stage.h"||fails|engine/Stage.h -> ../instrument/Stage.h'
    'ui/frame/View.cpp|#include "ui/Panel.h"||fails|engine/Stage.h -> ../instrument/Stage.h'
    'ui/frame/View.cpp|#include "engine/Later.h"||fails|engine/Later.h -> ../instrument/Later.h'
    'ui/frame/View.cpp|#include "foo/Stage.h"||fails|foo -> instrument'
    'ui/frame/View.cpp|#include "ui/Panel.h"||fails|ui/stage -> @SRC@/instrument/fst'
    'ui/frame/View.cpp|#include "self/instrument/Stage.h"||fails|self -> .'
    'ui/frame/View.cpp|#include "frame/../../instrument/Stage.h"||fails|frame -> ui/frame'
    'ui/frame/View.cpp|#include "up/src/instrument/Stage.h"||fails|up -> ..'
    'ui/frame/View.cpp|#include "foo/Panel.h"||passes|foo -> ui'
    'ui/frame/View.cpp|#include "self/ui/Panel.h"||passes|self -> .'
    'ui/frame/View.cpp|#include "frame/../Panel.h"||passes|frame -> ui/frame'
    'ui/frame/View.cpp|#include "build/BinaryData.h"||passes|build -> ../out/build'
    'ui/frame/View.cpp|#include "ui/Panel.h"||passes|instrument/fst/Stage.h -> ../Stage.h'

    # An include folder of the core or of what the Midi Effect links lies in the stage.
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: -I@SRC@/instrument/fst|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|KelvaraStudioMidiEffect: -I @SRC@/instrument|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_resources: -isystem @SRC@/instrument|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: -iquote@SRC@/instrument|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: -idirafter @SRC@/engine/../instrument/fst|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: -I../../src/instrument|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: "-I@SRC@/instrument/mended headers"|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: -I@CASE@/stage-link/fst|fails'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_instrument: -I@SRC@/instrument/fst|passes'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: -I@SRC@/instrumentation|passes'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: -DHEADERS=\"@SRC@/instrument\"|passes'

    # An include reaches the stage through an include folder.
    'ui/frame/MenuBar.cpp|#include "../Stage.h"|kelvara_core: -I@SRC@/instrument/fst|fails'
    'ui/frame/MenuBar.cpp|#include "../Stage.h"|kelvara_core: -I@CASE@/cmake/juce-vst2-interface|passes'
    'ui/frame/View.cpp|#include "../instrument/Stage.h"|kelvara_core: -I@SRC@/engine|fails'
    'ui/frame/View.cpp|#include <../instrument/Stage.h>|KelvaraStudioMidiEffect: -I@SRC@/engine|fails'
    'ui/frame/View.cpp|#include "../instrument/Stage.h"|kelvara_instrument: -I@SRC@/engine|passes'

    # Compile commands the check cannot read.
    'ui/frame/View.cpp|#include "ui/Panel.h"|no compile commands|cannot look'
    'ui/frame/View.cpp|#include "ui/Panel.h"|a checked target without compile commands|cannot look'
    'ui/frame/View.cpp|#include "ui/Panel.h"|KelvaraStudioMidiEffect: @CMakeFiles/includes.rsp|cannot look'
    'ui/frame/View.cpp|#include "ui/Panel.h"|kelvara_core: "-I@SRC@/unclosed|cannot look'
)

json_string() {
    local text=${1//\\/\\\\}
    printf '"%s"' "${text//\"/\\\"}"
}

# Writes the compile commands of the four targets as CMake does, each given "-I@SRC@" (but the
# resources) and the case's options where the case names the target. The core has a second
# command without them, as one of JUCE's sources: one command the check cannot read must stop it
# even when the target has others.
write_compile_commands() {
    local case_folder=$1 extra=$2 database=$3
    local separator="" target source options command

    echo "[" > "$database"
    while IFS='|' read -r target source options takes_case_options; do
        source="$case_folder/$source"
        options=${options//@SRC@/$case_folder/src}
        if [ "$takes_case_options" = yes ] && [ "${extra%%: *}" = "$target" ]; then
            options="$options ${extra#*: }"
        fi
        command="/usr/bin/c++ -DKELVARA_VERSION_STRING=\\\"1.0.0\\\" $options -g -std=c++17"
        command="$command -o CMakeFiles/$target.dir/$(basename "$source").o -c $source"

        printf '%s{\n  "directory": %s,\n  "command": %s,\n  "file": %s\n}' "$separator" \
            "$(json_string "$case_folder/out/build")" "$(json_string "$command")" "$(json_string "$source")" >> "$database"
        separator=$',\n'
    done <<'COMMANDS'
kelvara_core|src/engine/Engine.cpp|-I@SRC@|yes
kelvara_core|juce/juce_core.cpp|-I@SRC@|no
KelvaraStudioMidiEffect|src/editions/MainKelvaraStudioMidiEffect.cpp|-I@SRC@|yes
kelvara_resources|out/build/BinaryData.cpp||yes
kelvara_instrument|src/instrument/Other.cpp|-I@SRC@|yes
COMMANDS
    printf '\n]\n' >> "$database"
}

for entry in "${cases[@]}"; do
    IFS='|' read -r file line extra expected link <<< "$entry"

    case_folder="$work/case"
    tree="$case_folder/src"
    line=${line//@SRC@/$tree}
    extra=${extra//@SRC@/$tree}
    extra=${extra//@CASE@/$case_folder}
    link=${link//@SRC@/$tree}

    rm -rf "$case_folder"
    mkdir -p "$tree/instrument/fst" "$tree/ui/frame" "$tree/editions" "$tree/engine" "$case_folder/out/build"
    ln -s src/instrument "$case_folder/stage-link"
    echo '#pragma once' > "$tree/instrument/Stage.h"
    echo '#pragma once' > "$tree/ui/Panel.h"
    echo '#include "instrument/Stage.h"' > "$tree/editions/MainKelvaraStudio.cpp"
    mkdir -p "$(dirname "$tree/$file")"
    printf '#include <vector>\n%s\n' "${line//\\xe9/$'\xe9'}" >> "$tree/$file"
    if [ -n "$link" ]; then
        mkdir -p "$(dirname "$tree/${link%% -> *}")"
        ln -s "${link#* -> }" "$tree/${link%% -> *}"
    fi

    database="$case_folder/out/build/compile_commands.json"
    targets=("${checked_targets[@]}")
    case $extra in
        "no compile commands") ;;
        "a checked target without compile commands")
            write_compile_commands "$case_folder" "" "$database"
            targets+=(kelvara_missing) ;;
        *)  write_compile_commands "$case_folder" "$extra" "$database" ;;
    esac

    case $expected in
        fails) expected="fails with 1" ;;
        "cannot look") expected="fails with 2" ;;
    esac

    run_case "$file with '$line'${extra:+ and $extra}${link:+ and the link $link}" "$expected" \
        "$work/output" \
        bash "$check" "$tree" "$database" "${targets[@]}"
done

finish_cases "${#cases[@]}"
