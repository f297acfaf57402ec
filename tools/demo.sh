#!/usr/bin/env bash
# Installs what is missing, builds zelto-omr and reads the example sheet in examples/,
# printing the result JSON. Exits with the reader's own exit status.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/need.sh
need cmake ninja-build g++ pkg-config libstb-dev

# The reader alone: the tests are tools/test.sh's business.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMR_TESTS=OFF >/dev/null
cmake --build build-demo --target zelto-omr >/dev/null

shopt -s nullglob
plantillas=(examples/*.json)
hojas=(examples/*.png examples/*.jpg)
if [ ${#plantillas[@]} -eq 0 ] || [ ${#hojas[@]} -eq 0 ]; then
  echo "examples/ needs a template (.json) and a sheet (.png or .jpg)" >&2
  exit 1
fi
plantilla=${plantillas[0]}
hoja=${hojas[0]}
echo "zelto-omr --imagen=$hoja --plantilla=$plantilla" >&2

status=0
build-demo/zelto-omr --imagen="$hoja" --plantilla="$plantilla" || status=$?
echo  # the reader writes no line end after its answer
exit $status
