#!/usr/bin/env bash
# Builds Release with the benchmarks, runs them on one core, then times zelto-omr as a whole
# process on the very same files: one sheet per command line, and 200 requests through the
# server. Prints the benchmark output and a short table.
#   tools/bench.sh            all benchmarks, then the process timings
#   OMR_BENCH_CPU=3 tools/bench.sh   pin to another core (default 0)
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/need.sh
need cmake ninja-build g++ pkg-config libstb-dev libbenchmark-dev

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMR_BENCH=ON -DOMR_TESTS=OFF >/dev/null
cmake --build build-bench --target omr_bench zelto-omr >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpu=${OMR_BENCH_CPU:-0}
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")
exe=build-bench/zelto-omr

# Five repetitions each, and the median of them in the table: this damps a noisy machine.
"${pin[@]}" build-bench/bench/omr_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/bench.csv" --benchmark_out_format=csv "$@"
"${pin[@]}" build-bench/bench/omr_bench --muestras="$work" >/dev/null

# Milliseconds of one benchmark's median real time, by its exact name.
ms() {
  awk -F, -v n="\"$1_median\"" '$1 == n {
    f = ($5 == "ns") ? 1e-6 : ($5 == "us") ? 1e-3 : ($5 == "ms") ? 1 : 1000
    printf "%.3f", $3 * f; found = 1 }
    END { if (!found) printf "nan" }' "$work/bench.csv"
}

# Median wall time in ms of `runs` runs of a command.
mediana() {
  local runs=$1
  shift
  local t=()
  for ((i = 0; i < runs; i++)); do
    local a=$EPOCHREALTIME
    "$@" >/dev/null
    local b=$EPOCHREALTIME
    t+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${t[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

cli() { "${pin[@]}" "$exe" --imagen="$work/$1" --plantilla="$work/$2"; }

# The server: 200 requests of one sheet, template inline.
servidor() {
  local hoja=$1 plantilla=$2 lineas=$work/pedidos_${1%%.*}.txt
  local t
  t=$(tr -d '\n' <"$work/$plantilla")
  for ((i = 0; i < 200; i++)); do
    printf '{"imagen":"%s","plantilla":%s}\n' "$work/$hoja" "$t"
  done >"$lineas"
  local a=$EPOCHREALTIME
  "${pin[@]}" "$exe" --servidor <"$lineas" >"$work/respuestas.txt"
  local b=$EPOCHREALTIME
  [ "$(wc -l <"$work/respuestas.txt")" -eq 200 ] || { echo "server: wrong number of answers" >&2; exit 1; }
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (b - a) * 1000 / 200 }'
}

echo
printf '%-24s %12s %12s %12s %12s %12s\n' sheet "decode ms" "Leer ms" "CLI ms" "CLI/decode" "server ms"
fila() {
  local hoja=$1 plantilla=$2 dec=$3 leer=$4
  local c s
  c=$(mediana 15 cli "$hoja" "$plantilla")
  s=$(servidor "$hoja" "$plantilla")
  printf '%-24s %12s %12s %12s %12s %12s\n' "$hoja" "$(ms "$dec")" "$(ms "$leer")" "$c" \
    "$(awk -v c="$c" -v d="$(ms "$dec")" 'BEGIN { printf "%.2f", c / d }')" "$s"
  echo "$hoja $c $s" >>"$work/filas"
}
fila hoja60_1600.jpg hoja60.json StbDecode/0 Leer/60
fila hoja20_1600.jpg hoja20.json StbDecode/0 Leer/20
fila hoja60_4000x3000.jpg hoja60.json StbDecode/1 Leer/4000
fila hoja60_2480x3508.png hoja60.json StbDecode/2 Leer/2480

leer=$(ms Leer/60)
echo
echo "Leer after decoding, 1600-px 60-question sheet: $(ms LeerCargada/60) ms"
read -r _ c s < <(grep '^hoja60_1600.jpg ' "$work/filas")
awk -v c="$c" -v s="$s" 'BEGIN { printf "server per request / command line per sheet (1600 px): %.3f; %.0f sheets/s on one core\n", s / c, 1000 / s }'
awk -v s="$s" -v l="$leer" -v p="$(ms Plantilla/60)" -v w="$(ms Escribir/60)" \
  'BEGIN { printf "server per request / in-process template + Leer + writer: %.3f\n", s / (l + p + w) }'
