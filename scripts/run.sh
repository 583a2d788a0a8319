#!/usr/bin/env bash
# Builds the optimised tree and runs what exists of the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "Built into build/release."
