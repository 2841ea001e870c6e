#!/bin/sh
# The main job: installs what is missing, builds, and runs the samples.
#   - the sample Java application, started by the real launcher with the
#     sample .lap beside it (build/sample/bin/launcher);
#   - the sample video host, driving cashvigil_sdk over the stand-in engine.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/cache.sh
use_ccache "$(pwd)"

# The same compiler options as the test command's build of this folder, so
# that it goes on from what is built here instead of compiling it again.
cmake -S . -B build -DCASHVIGIL_BUILD_TESTS=OFF -DCASHVIGIL_BUILD_BENCHMARKS=OFF \
      -DCASHVIGIL_BUILD_LAUNCHER=ON -DCASHVIGIL_BUILD_SDK=ON -DCASHVIGIL_WERROR=ON
cmake --build build -j "$(nproc)"
cmake --build build --target run-samples
