#!/usr/bin/env bash
# A profile-guided Release build of the simulator, the benchmarks and the game, for long simulator runs.
#   tools/pgo-build.sh [BUILD_DIR]     (default build/pgo)
# Step one builds the simulator instrumented and plays every shipped level with both bots, which records where
# the board spends its time; step two rebuilds everything in the same folder optimised with that profile.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/pgo}
profile="$(pwd)/$dir/pgo-profile"
rm -rf "$profile"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWAPNEST_PGO=GENERATE -DSWAPNEST_PGO_DIR="$profile" >/dev/null
cmake --build "$dir" --target swapnest-sim
levels=$(ls resources/maps | sed -n 's/^map\([0-9][0-9]*\)\.json$/\1/p' | sort -n)
[ -n "$levels" ] || { echo "pgo-build: no shipped levels under resources/maps" >&2; exit 1; }
echo "recording the profile over $(echo "$levels" | wc -w) levels"
for n in $levels; do
    for bot in greedy random; do
        "$dir/swapnest-sim" --level "$n" --plays 40 --bot "$bot" >/dev/null
    done
done

# The instrumented objects are rebuilt with the profile: a clean of the folder keeps the profile itself.
cmake --build "$dir" --target clean
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWAPNEST_PGO=USE -DSWAPNEST_PGO_DIR="$profile" >/dev/null
cmake --build "$dir"
echo "built in $dir with the profile of $profile"
