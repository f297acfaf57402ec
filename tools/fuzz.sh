#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs every one of them, all at
# once, for the given number of seconds each (default 30). Each run starts from a temporary
# copy of its seed corpus (the repository is never written) after replaying the kept
# regression inputs. Exits non-zero on any finding; the crashing inputs are kept in
# build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-30}

command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed" >&2; exit 2; }
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

pids=()
names=()
for exe in build-fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  target=$(basename "$exe")
  name=${target#fuzz_}
  dir=$work/$name
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$dir/corpus/"
  (
    # The server target changes its working directory: every path it is given is absolute.
    export TMPDIR=$dir/tmp
    flags=(-rss_limit_mb=2048 -timeout=10 "-artifact_prefix=$dir/artifacts/")
    [ -f "$root/tests/fuzz/$name.dict" ] && flags+=("-dict=$root/tests/fuzz/$name.dict")
    regressions=("$root/tests/fuzz/regressions/$name"/*)
    if [ -e "${regressions[0]}" ]; then
      "$root/$exe" "${flags[@]}" -runs=1 "${regressions[@]}" || exit 1
    fi
    "$root/$exe" "${flags[@]}" -max_total_time="$seconds" -print_final_stats=1 "$dir/corpus"
  ) >"$dir/log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  dir=$work/$name
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz_$name: ok, $runs runs in ${seconds}s"
  else
    failed=1
    echo "fuzz_$name: FINDING"
    tail -n 60 "$dir/log"
    mkdir -p "build-fuzz/findings/$name"
    cp -r "$dir/artifacts/." "build-fuzz/findings/$name/" 2>/dev/null || true
    echo "fuzz_$name: crashing inputs kept in build-fuzz/findings/$name/"
  fi
done
exit $failed
