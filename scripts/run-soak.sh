#!/bin/sh
# Longer runs of the SDK's soak and hostile-engine tests than the test
# command makes: the soak with many more application lives (20,000 unless
# given), printing the resident memory along the way, which should stay
# flat, and the hostile-engine tests repeated (20 times unless given).
#   scripts/run-soak.sh [lives] [repeats]
# Builds build/ as the test command does; installs nothing.
set -eu
cd "$(dirname "$0")/.."
lives=${1:-20000}
repeats=${2:-20}

cmake -S . -B build -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_TESTS=ON -DCASHVIGIL_BUILD_SDK=ON >/dev/null
cmake --build build -j "$(nproc)" --target cashvigil_api_tests

printf '\n==== soak: %s application lives\n' "$lives"
CASHVIGIL_SOAK_CYCLES=$lives build/bin/cashvigil_api_tests --gtest_filter='ApplicationSoak.*'

printf '\n==== hostile engines, %s times\n' "$repeats"
build/bin/cashvigil_api_tests --gtest_filter='HostileEngine*' --gtest_repeat="$repeats" --gtest_brief=1
