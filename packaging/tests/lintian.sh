#!/usr/bin/env bash
# lintian finds no error in the package; its warnings are printed for review.
# Usage: lintian.sh DEB
set -euo pipefail
exec lintian --fail-on error --tag-display-limit 0 "$1"
