#!/usr/bin/env bash
# The simulator's fingerprint of every shipped level, for changes that must leave the plays as they are (a
# faster board, a tidier rule): run it before and after, and the two outputs must be equal.
#   tools/sim-digests.sh SIM [PLAYS]     SIM: a swapnest-sim binary; PLAYS per level and bot (default 60)
# One line per level and bot: level, bot, digest, wins, moves, problems.
set -euo pipefail
sim=$(realpath "${1:?usage: tools/sim-digests.sh SIM [PLAYS]}")
plays=${2:-60}
cd "$(dirname "$0")/.."
levels=$(ls resources/maps | sed -n 's/^map\([0-9][0-9]*\)\.json$/\1/p' | sort -n)
[ -n "$levels" ] || { echo "sim-digests: no shipped levels under resources/maps" >&2; exit 1; }
# A key's value in the simulator's one-line JSON ($out), quoted or not.
field() { sed -n "s/.*\"$1\":\"\{0,1\}\([^\",]*\).*/\1/p" <<<"$out"; }
for n in $levels; do
    for bot in greedy random; do
        out=$("$sim" --level "$n" --plays "$plays" --bot "$bot" --jobs 4 --json)
        echo "$n $bot $(field digest) $(field wins) $(field moves) $(field problem_count)"
    done
done
