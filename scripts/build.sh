#!/usr/bin/env bash
# Configures and builds Zire into build/ (BUILD_DIR for another folder);
# arguments go to the configure step. Ninja and ccache are used when present:
# a second build after touching one file recompiles only that file.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
gen=()
if command -v ninja >/dev/null && [ ! -f "$dir/Makefile" ]; then gen=(-G Ninja); fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Worktrees beside this checkout share the cache: paths are taken relative.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1
  # Lets ccache cache the files compiled against the precompiled headers
  # (this replaces a sloppiness set in ccache.conf for builds made here).
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
fi
# -O2 without debugging information: this build is for running and testing,
# and compiles in two thirds of the time it takes with -g. The sanitized build
# keeps -g for its reports' stacks; -DCMAKE_BUILD_TYPE=RelWithDebInfo as an
# argument gives it here too, for a debugger.
cmake -S . -B "$dir" "${gen[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
