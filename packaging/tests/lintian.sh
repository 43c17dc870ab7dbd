#!/usr/bin/env bash
# lintian finds neither an error nor a warning in the packages, nor, among its
# informational tags, any missing hardening (bindnow, fortify, relro, PIE).
# Usage: lintian.sh DEB...
set -uo pipefail
report=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$@" 2>&1)
status=$?
[ -n "$report" ] && echo "$report"
[ "$status" -eq 0 ] && ! grep -q 'hardening-' <<<"$report"
