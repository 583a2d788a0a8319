#!/usr/bin/env bash
# Installs the dependencies and builds the optimised tree for the programs and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNELO_TESTS=OFF
cmake --build build/release
