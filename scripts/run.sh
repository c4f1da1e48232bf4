#!/usr/bin/env bash
# Builds the plugin and the pngzux tool (release) and runs the main job: the
# tool loads the plugin into the stand-in host, writes every kind of PNG the
# plugin makes into demo-out/ and reads each one back.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPNGZUX_TESTS=OFF
cmake --build build-release -j"$(nproc)" --target pngzux

tool=build-release/pngzux
mkdir -p demo-out
"$tool" version
"$tool" gradient demo-out/gradient.png
"$tool" demo demo-out
