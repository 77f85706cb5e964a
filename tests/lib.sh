# The setup every test script shares; source it after "set -u":
#
#   . "$(dirname "$0")/lib.sh"
#
# It makes the empty folder $work, removed at the exit (kept with a note
# when KEEP_WORK_ON_FAILURE=1 and a check failed), and counts checks: fail
# says what is wrong and marks the run failed; end_tests exits with it.
# Scripts count their checks in $checks.
work=$(mktemp -d)
status=0
checks=0
# The name failures are reported under, such as the tool under test.
test_subject=${test_subject:-}

remove_work() {
    if [ $status != 0 ] && [ "${KEEP_WORK_ON_FAILURE:-0}" = 1 ]; then
        echo "inputs kept in $work"
    else
        rm -rf "$work"
    fi
}
trap remove_work EXIT

fail() {
    echo "FAIL${test_subject:+ $test_subject}: $*"
    status=1
}

end_tests() {
    [ -n "$test_subject" ] && echo "$test_subject: $checks checks, $([ $status = 0 ] && echo all passed || echo some failed)"
    exit $status
}
