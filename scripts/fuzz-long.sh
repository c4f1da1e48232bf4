#!/usr/bin/env bash
# The writer's fuzz target alone for ten minutes (or SECONDS), on one core:
# call orders that take minutes to find (a header changed after WriteInfo
# took the fuzzer about four) stay out of reach of CI's one-minute run. Not
# part of CI. The corpus grows in build-fuzz/fuzz-work from run to run;
# a crash, a leak or a host problem fails the run and leaves its input
# there.
#
#   scripts/fuzz-long.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
PNGZUX_FUZZ_TARGETS=writer exec bash fuzz/run.sh "${1:-600}"
