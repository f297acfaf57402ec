#!/usr/bin/env bash
# Checks that two builds of zelto-omr give the same result documents ("ms" aside) on a varied
# set of painted sheets, the scan JPEG included. Used before landing a change that must not
# change any result, e.g. a speed-up:
#   git archive <base> | tar -x -C /tmp/base && cmake -S /tmp/base -B /tmp/base/build -G Ninja && \
#     cmake --build /tmp/base/build --target zelto-omr
#   tools/same_results.sh /tmp/base/build/zelto-omr build/zelto-omr [count]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: tools/same_results.sh <base zelto-omr> <new zelto-omr> [count]" >&2; exit 2; }
base=$1
nuevo=$2
count=${3:-60}
cmake --build build --target make_sheets >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tests/make_sheets "$PWD" "$work" "$count"

diferentes=0
for tpl in "$work"/*.tpl; do
  n=$(basename "$tpl" .tpl)
  hoja=$work/$n.png
  [ -f "$hoja" ] || hoja=$work/$n.jpg
  for exe in "$base" "$nuevo"; do
    tag=$([ "$exe" = "$base" ] && echo a || echo b)
    "$exe" --imagen="$hoja" --plantilla="$(cat "$tpl")" --escaneo="$work/$n.$tag.scan.jpg" |
      sed -E 's/"ms":[0-9]+/"ms":0/' >"$work/$n.$tag.json" || true
  done
  if ! cmp -s "$work/$n.a.json" "$work/$n.b.json" || ! cmp -s "$work/$n.a.scan.jpg" "$work/$n.b.scan.jpg"; then
    diferentes=$((diferentes + 1))
    echo "sheet $n ($hoja): the documents differ"
  fi
done
echo "$count sheets, $diferentes different"
[ "$diferentes" -eq 0 ]
