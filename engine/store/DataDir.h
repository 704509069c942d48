#pragma once
// The persistent data folder: saves, stored settings, the log, screenshots, editor levels.
#include <cstdint>
#include <filesystem>

namespace engine {

// The folder in use: the one set by SetDataDir, else $XDG_DATA_HOME/swapnest, else ~/.local/share/swapnest.
std::filesystem::path DataDir();
// Chooses the folder (the --data-dir flag, tests); it is created when first needed.
void SetDataDir(const std::filesystem::path& dir);
// Goes up each time SetDataDir is called, so per-thread caches of paths under the folder know when to drop.
uint64_t DataDirVersion();

}  // namespace engine
