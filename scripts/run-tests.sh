#!/usr/bin/env bash
# run-tests.sh LOG [CTEST_ARGUMENTS...]: runs CTest in the current folder with the whole output
# going to LOG, and prints only what a reader needs: each test that fails as it fails, then the
# output of every failed test, the summary, and where the log is. Exits with CTest's status.
set -uo pipefail
log=$1
shift

# Lines of one failed test's output shown here; the log has them all.
limit=200

# CTest's line for a finished test is " 12/450 Test  #37: Name ......***Failed    1.20 sec"; with
# --output-on-failure a failed test's output follows it, up to the next test's start or result, or
# the summary.
functions='
    function is_result(line) { return line ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / }
    function is_failure(line) { return is_result(line) && line ~ /\*\*\*(Failed|Exception|Timeout|Not Run)/ }
    function ends_output(line) { return is_result(line) || line ~ /^ +Start +[0-9]+: / || line ~ /^[0-9]+% tests passed/ }
    function describe(line,   name, what) {
        name = line; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
        what = line; sub(/^.*\*\*\*/, "", what); gsub(/ +/, " ", what)
        return name " (" what ")"
    }'

echo "Running the tests"
ctest --output-on-failure "$@" 2>&1 | tee "$log" | awk "$functions"'
    is_failure($0) { print "  failed: " describe($0); fflush() }'
status=${PIPESTATUS[0]}

awk -v limit="$limit" -v logFile="$log" "$functions"'
    ends_output($0) {
        if (shown > limit) print "  ... " shown - limit " more lines in " logFile
        showing = 0; shown = 0
    }
    is_failure($0) { print ""; print "==== " describe($0); showing = 1; next }
    showing && ++shown <= limit { print }' "$log"

# The summary: the pass rate, the time, the tests that did not run or failed; not the time per label.
echo
if grep -Eq '^[0-9]+% tests passed' "$log"; then
    sed -n '/^[0-9]*% tests passed/,$p' "$log" | awk '
        /^Label Time Summary:/ { labels = 1; next }
        labels && /^$/ { labels = 0; next }
        ! labels'
else
    tail -n 20 "$log"
fi
echo "The whole log: $log"
exit "$status"
