#!/usr/bin/env bash
# Installs the Debian packages Zire needs to build, run and test, when missing;
# "scripts/deps.sh fuzz" those of the fuzz targets (scripts/fuzz.sh).
set -euo pipefail
packages=(g++ cmake qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-sqlite
          libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
          fonts-liberation libgtest-dev xvfb poppler-utils libxlsxwriter-dev qt6-translations-l10n
          ninja-build ccache)
if [ "${1:-}" = fuzz ]; then
  packages=(clang-14 libfuzzer-14-dev libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
