#!/usr/bin/env bash
# man --warnings prints nothing for each page.
# Usage: man_pages.sh PAGE...
set -uo pipefail
failed=0
for page in "$@"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        failed=1
    fi
done
exit "$failed"
