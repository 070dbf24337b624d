#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build under CTest (widget tests on Qt's
# offscreen platform; the X11 tests start their own Xvfb), then the parser and reader tests
# again in a sanitizer build, and at the end every fuzz target briefly (clang).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

ctest --test-dir build --output-on-failure --timeout 300 -j2

# The sanitizer build compiles only what the tests labelled "sanitize" need.
cmake -S . -B build-asan -G Ninja -DVANTOR_SANITIZE=ON -DVANTOR_BUILD_BENCH=OFF -DVANTOR_BUILD_SERVER=OFF
mapfile -t sanitized < <(ctest --test-dir build-asan -N -L sanitize | sed -n 's/^ *Test *#[0-9]*: *//p')
cmake --build build-asan --parallel "$(nproc)" --target "${sanitized[@]}"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure --timeout 600 -j2 -L sanitize

# Every fuzz target for a short while, from its seed corpus.
scripts/fuzz.sh 10
