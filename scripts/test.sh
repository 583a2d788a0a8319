#!/usr/bin/env bash
# Installs the dependencies, builds the test tree under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test on a virtual X display.
# The benchmarks are left to the optimised tree (scripts/build.sh), where
# they mean something: here they took 8 per cent of the build's processor time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Line tables (-g1) are all the sanitizers' reports need, at two thirds of
# the compile time of full debug information. clang 14 compiles this tree
# under the sanitizers in about two thirds of g++ 12's processor time, and
# lld links it in under half of ld.bfd's; scripts/build.sh builds the
# optimised tree with g++, so that a fresh machine builds with both.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DNELO_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DNELO_LINKER=lld -DNELO_BENCHMARKS=OFF
cmake --build build/test
root=$(pwd)
cd build/test
# The GL and widget tests share one X server, Xvfb with GLX on Mesa's software
# renderer; the screen holds the shell's largest layout whole. Without
# -noreset the server resets whenever its last client leaves and refuses
# the connections that arrive meanwhile. The tests that move the pointer,
# type or take screenshots (label x_input) get a server of their own
# afterwards: another program's window there would cover theirs.
# LeakSanitizer leaves the dynamic TLS blocks of loaded libraries alone
# (intercept_tls_get_addr=0): clang 14's runtime takes a block that happens
# to start 16 bytes into a page for an old glibc's header, reads the two
# words before it as a range, and its tracer then dies scanning that range
# at the exit of a program whose tests all passed ("Tracer caught signal
# 11"). Only Mesa's driver, loaded with dlopen, keeps such blocks; our code
# and Qt use static TLS, which is still scanned.
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:intercept_tls_get_addr=0"
server="-screen 0 2048x1536x24 +extension GLX -noreset"
status=0
xvfb-run -a -s "$server" ctest --output-on-failure -j"$(nproc)" -LE x_input || status=$?
xvfb-run -a -s "$server" ctest --output-on-failure -j"$(nproc)" -L x_input || status=$?
exit "$status"
