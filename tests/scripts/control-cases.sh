# Sourced by the negative-control scripts: runs each case's command, compares whether it passed
# with what the case expects, and ends the script with 1 when any case came out wrong.

failures=0

# A case may expect the exit code too ("fails with 2"): a check that could not look has not
# found what it looks for.
#
# usage: run_case DESCRIPTION EXPECTED(passes|fails|fails with CODE) OUTPUT_FILE COMMAND [ARGUMENTS...]
run_case() {
    local description=$1 expected=$2 output=$3
    shift 3

    local code=0
    "$@" > "$output" 2>&1 || code=$?

    local outcome=passes
    if [ "$code" -ne 0 ]; then
        outcome=fails
        case "$expected" in
            "fails with "*) outcome="fails with $code" ;;
        esac
    fi

    if [ "$outcome" = "$expected" ]; then
        echo "ok: $description: $outcome"
    else
        echo "WRONG: $description: $outcome, it should be that it $expected:"
        sed 's/^/    /' "$output"
        failures=$((failures + 1))
    fi
}

# usage: finish_cases NUMBER_OF_CASES
finish_cases() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures of $1 cases wrong"
        exit 1
    fi
}
