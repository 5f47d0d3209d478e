#!/usr/bin/env bash
# Stands in for a googletest program. FAKE_LISTING says how its listing goes: "lists" lists one
# test, "fails" ends with an error, "nothing" lists nothing. Every test it is asked to run passes.
if [ "${1:-}" = "--gtest_list_tests" ]; then
    case "${FAKE_LISTING:-}" in
        lists) printf 'Fake.\n  Passes\n' ;;
        nothing) ;;
        *) echo "the fake test program does not start" >&2; exit 1 ;;
    esac
fi
exit 0
