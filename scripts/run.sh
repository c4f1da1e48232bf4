#!/usr/bin/env bash
# Builds the plugin and the pngzux tool (release) and runs the main job:
# pngzux demo loads the plugin into the stand-in host, writes every kind of
# PNG it makes into demo-out/, reads each back and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPNGZUX_TESTS=OFF
cmake --build build-release -j"$(nproc)" --target pngzux

tool=build-release/pngzux
"$tool" version
"$tool" demo demo-out
