#!/usr/bin/env bash
# Installs what is missing, builds zelto-omr and reads the example sheet in examples/,
# printing the result JSON. Exits with the reader's own exit status.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for pkg in cmake ninja-build g++ pkg-config libstb-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi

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
