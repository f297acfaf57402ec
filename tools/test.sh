#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/need.sh
need cmake ninja-build g++ pkg-config libgtest-dev libstb-dev libbenchmark-dev clang libclang-rt-dev locales

jobs=$(nproc)
# The benchmarks are built (not run) so that they keep compiling.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMR_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The install puts the program in the prefix's bin/, and it runs from there.
prefijo=$(mktemp -d)
trap 'rm -rf "$prefijo"' EXIT
cmake --install build --prefix "$prefijo" >/dev/null
[ "$("$prefijo/bin/zelto-omr" --version)" = "$(build/zelto-omr --version)" ] \
  || { echo "the installed zelto-omr does not run" >&2; exit 1; }

# The same tests again under address and undefined-behaviour sanitizers: any report fails the run.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMR_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Every fuzz target for a short smoke run, after replaying the inputs that once crashed.
bash tools/fuzz.sh "${OMR_FUZZ_SECONDS:-30}"
