#!/usr/bin/env bash
# Builds one libFuzzer target with clang in build-fuzz and runs it for SECONDS
# (default 60) at the lowest priority. Targets: reply, sim_framer,
# settings_files, inifile. The committed corpus tests/fuzz/corpus/TARGET seeds
# the run; what the fuzzer adds goes to build-fuzz/corpus/TARGET, and a
# failing input to build-fuzz/crash-*. Further arguments go to libFuzzer
# (-runs=10000000, -jobs=2, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?usage: scripts/fuzz.sh reply|sim_framer|settings_files|inifile [SECONDS] [libFuzzer options]}"
seconds="${2:-60}"
shift $(( $# < 2 ? $# : 2 ))
[ -f "tests/fuzz/${target}_fuzz.cpp" ] || { echo "fuzz: no target $target" >&2; exit 2; }

scripts/deps.sh fuzz
launcher=(); command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZIRE_FUZZ=ON -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j2 --target "fuzz_$target"

mkdir -p "build-fuzz/corpus/$target"
exec nice -n 19 "build-fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix=build-fuzz/ "$@" "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target"
