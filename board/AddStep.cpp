/*
 * Registers AddStep under its prefab path during static initialisation.
 */
#include "board/AddStep.h"

#include "engine/scene/Prefab.h"

namespace {
engine::PrefabRegistrar<AddStep> registrar(AddStep::kPath);
}  // namespace
