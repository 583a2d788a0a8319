#!/usr/bin/env bash
# Installs the dependencies, builds the test tree under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DNELO_SANITIZE=ON
cmake --build build/test
cd build/test
ctest --output-on-failure -j"$(nproc)"
