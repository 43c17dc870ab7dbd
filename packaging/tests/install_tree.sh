#!/usr/bin/env bash
# cmake --install into a fresh prefix gives a tree that runs from there.
# Usage: install_tree.sh BUILD_DIR FILE_LIST VERSION
set -euo pipefail
. "$(dirname "$0")/check_tree.sh"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
check_tree "$prefix" "$2" "$3"
