#!/usr/bin/env bash
# Installs the Debian packages a job needs, only when some are missing.
# Usage: scripts/deps.sh demo|all
set -euo pipefail

case "${1:-all}" in
  demo) packages=(g++ cmake ninja-build libcli11-dev zlib1g-dev libssl-dev nlohmann-json3-dev) ;;
  all)  packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev qt6-base-dev
                  qt6-translations-l10n fonts-dejavu-core clang libclang-rt-14-dev zlib1g-dev libssl-dev nlohmann-json3-dev
                  scdoc lintian desktop-file-utils dpkg-dev man-db file) ;;
  *) echo "usage: $0 demo|all" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
