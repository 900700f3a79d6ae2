#!/usr/bin/env bash
# Prints, for every test of the last CTest run that failed, the lines of its output that say why
# (GoogleTest failures with their values, aborts, sanitizer reports), at most 60 lines per test.
# A CI log often shows only its end: this puts the reasons there.
# Usage: scripts/failed-tests-digest.sh BUILD_DIR
set -uo pipefail
dir=${1:-build}/Testing/Temporary
[ -s "$dir/LastTestsFailed.log" ] || exit 0
echo "---- why the failed tests failed ----"
awk -v failedList="$dir/LastTestsFailed.log" '
  BEGIN {
    while ((getline line < failedList) > 0) {
      sub(/^[0-9]+:/, "", line)
      failed[line] = 1
    }
  }
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); n = 0; after = 0; total = 0; next }
  /^<end of output>$/ {
    if (name in failed) {
      print "== " name
      for (i = 1; i <= n && i <= 60; ++i) print "   " kept[i]
      if (n > 60) print "   (" n - 60 " more lines)"
      # A crash says nothing of its own: the last lines show where the test was.
      if (n == 0) for (i = total - 11; i <= total; ++i) if (i > 0) print "   " last[i % 12]
    }
    name = ""; next
  }
  name != "" {
    last[++total % 12] = $0
    if ($0 ~ /Failure|terminate called|what\(\):|ERROR: AddressSanitizer|runtime error:|LeakSanitizer|Segmentation|Aborted|Timeout|FAILED TEST|SKIPPED/) after = 8
    if (after > 0) { kept[++n] = $0; --after }
  }
' "$dir/LastTest.log"
