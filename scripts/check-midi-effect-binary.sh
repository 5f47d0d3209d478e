#!/usr/bin/env bash
# Fails when the Midi Effect program holds any code of the instrument stage: a symbol of a class,
# struct or namespace that src/instrument declares at file level (nested ones show through their
# outer name). The stage is a library that only Kelvara Studio links; a frame or engine file that
# reached into it again would drag it into the Midi Effect, and this finds it there.
#
# usage: scripts/check-midi-effect-binary.sh MIDI_EFFECT_BINARY INSTRUMENT_SOURCE_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 MIDI_EFFECT_BINARY INSTRUMENT_SOURCE_DIR" >&2
    exit 2
fi

binary=$1
sources=$2

# Declarations, not forward declarations of the engine's or the frame's classes.
names=$(grep -hE '^(class|struct|namespace) +[A-Za-z_][A-Za-z0-9_]*' "$sources"/*.h | grep -vE ';[[:space:]]*$' \
            | awk '{ print $2 }' | sort -u || true)

if [ -z "$names" ]; then
    echo "no class names found in $sources" >&2
    exit 2
fi

symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT

# Defined symbols only: an undefined one would already have failed the link. Exit code 1 means
# only that the stage was found: a check that could not look ends with 2.
if ! nm -C --defined-only "$binary" > "$symbols"; then
    echo "nm could not read $binary" >&2
    exit 2
fi

if [ ! -s "$symbols" ]; then
    echo "no symbols in $binary (stripped?)" >&2
    exit 2
fi

found=0
for name in $names; do
    # "Name::member", "vtable for Name", "typeinfo for Name<float>", but not "juce::Name::".
    pattern="(^|[^:A-Za-z0-9_])${name}(<[^>]*>)?(::|$| )"
    if grep -qE "$pattern" "$symbols"; then
        echo "$binary holds $name of the instrument stage:"
        grep -m 3 -E "$pattern" "$symbols" | sed 's/^/    /'
        found=1
    fi
done

if [ "$found" -ne 0 ]; then
    exit 1
fi

echo "$binary holds none of the instrument stage ($(echo "$names" | wc -l) names checked)"
