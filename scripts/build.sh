#!/usr/bin/env bash
# Installs the dependencies and builds the optimised tree for the programs and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# g++, where the test tree (scripts/test.sh) uses clang: both compilers build
# the tree on every fresh machine.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNELO_TESTS=OFF \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DNELO_BENCHMARKS=ON
cmake --build build/release
