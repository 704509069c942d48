#pragma once
// The link from the scene tree to the tween system: destroying an owner ends its tweens.
#include <cstdint>

namespace engine {

// Kills (without completing) every tween owned by or targeting `owner`.
void KillTweensOfOwner(const void* owner);
// Counts, on this thread, every owner or target a tween was tied to: while it stays the same, no owner has
// gained a tween.
uint64_t TweenKeysAdded();

}  // namespace engine
