#!/usr/bin/env bash
# desktop-file-validate accepts the entry without a word.
# Usage: desktop_entry.sh FILE
set -uo pipefail
report=$(desktop-file-validate "$1" 2>&1)
status=$?
[ -n "$report" ] && echo "$report"
[ "$status" -eq 0 ] && [ -z "$report" ]
