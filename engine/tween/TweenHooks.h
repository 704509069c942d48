#pragma once
// The link from the scene tree to the tween system: destroying an owner ends its tweens.

namespace engine {

// Kills (without completing) every tween owned by or targeting `owner`.
void KillTweensOfOwner(const void* owner);

}  // namespace engine
