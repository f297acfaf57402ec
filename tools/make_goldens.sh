#!/usr/bin/env bash
# Regenerates the golden result documents in tests/data/golden/ from the current build.
# The only way they change: read `git diff tests/data/golden` before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zelto-omr make_goldens >/dev/null
mkdir -p tests/data/golden
build/tests/make_goldens "$PWD/build/zelto-omr" "$PWD"
git --no-pager diff --stat -- tests/data/golden 2>/dev/null || true
