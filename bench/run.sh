#!/usr/bin/env bash
# Builds the benchmark in release mode and prints its table (pass --quick for one repeat).
set -euo pipefail
cd "$(dirname "$0")/.."
# The baselines and the tools that typeset the benchmark's documents, besides what the build
# needs.
scripts/install-deps.sh parallel groff-base enscript gnuplot-nox
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target brindlewick_bench
QT_QPA_PLATFORM=offscreen build/release/bench/brindlewick_bench "$@"
