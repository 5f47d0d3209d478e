#!/usr/bin/env bash
# Fails when code outside the instrument stage includes one of its headers. The layers run one
# way: the instrument stage (src/instrument) uses the engine and the frame, never the reverse;
# the engine and the frame reach the stage only through InstrumentStage, which Kelvara Studio's
# entry point hands over. That entry point is the one file outside the stage that names it.
#
# An include reaches the stage however it is spelt: from the source folder ("instrument/X.h",
# <instrument/X.h>) or, when quoted, from the including file's own folder ("../instrument/X.h",
# "../../src/instrument/X.h"), with any "." and ".." on the way.
#
# usage: scripts/check-instrument-includes.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 SOURCE_DIR" >&2
    exit 2
fi

cd "$1"
root=$(pwd -P)

offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' \
                 --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' --include='*.mm' . \
            | awk -v root="$root" '
                # The path with "." and ".." worked out; above "/" stays "/".
                function resolved (path,    count, parts, kept, i, depth, result)
                {
                    count = split (path, parts, "/")
                    depth = 0
                    for (i = 1; i <= count; ++i)
                    {
                        if (parts[i] == "" || parts[i] == ".")
                            continue
                        if (parts[i] == "..")
                        {
                            if (depth > 0)
                                --depth
                            continue
                        }
                        kept[++depth] = parts[i]
                    }
                    result = ""
                    for (i = 1; i <= depth; ++i)
                        result = result "/" kept[i]
                    return result
                }

                function inStage (path,    stage)
                {
                    stage = root "/instrument"
                    return path == stage || index (path, stage "/") == 1
                }

                {
                    file = $0
                    sub (/:.*/, "", file)
                    rest = substr ($0, length (file) + 2)
                    number = rest
                    sub (/:.*/, "", number)
                    text = substr (rest, length (number) + 2)

                    if (index (file, "./instrument/") == 1 || file == "./editions/MainKelvaraStudio.cpp")
                        next
                    if (! match (text, /[<"][^<>"]*[>"]/))
                        next

                    target = substr (text, RSTART + 1, RLENGTH - 2)
                    folder = file
                    sub (/\/[^\/]*$/, "", folder)
                    quoted = substr (text, RSTART, 1) == "\""

                    if (inStage (resolved (root "/" target)) || (quoted && inStage (resolved (root "/" folder "/" target))))
                        print file ":" number ":" text
                }')

if [ -n "$offenders" ]; then
    echo "These files outside the instrument stage include its headers:"
    echo "$offenders" | sed 's/^/    /'
    exit 1
fi

echo "Only the instrument stage and Kelvara Studio's entry point include the stage's headers"
