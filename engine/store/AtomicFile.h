#pragma once
// Whole-file writes that never leave a half-written file behind: temporary file, flush, fsync, rename.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Replaces `file` with `bytes`. On failure the old file is untouched, `error` says why, and false is returned.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);
// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

// Test hook: makes the next atomic write fail after the temporary file is written and before the rename,
// as a crash or a full disk would.
void FailNextAtomicWriteBeforeRename();

}  // namespace engine
