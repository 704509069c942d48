#pragma once
// The platform log: plain text lines at ordinary or error level, to stderr and to a log file.
#include <filesystem>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Error };

// Writes one line at ordinary level.
void LogInfo(std::string_view message);
// Writes one line at error level.
void LogError(std::string_view message);
// Also appends every later line to this file (the data folder's log); empty path stops it.
void SetLogFile(const std::filesystem::path& file);
// Silences stderr output (tests that provoke errors on purpose); the file and hooks still receive lines.
void SetLogQuiet(bool quiet);
// Test hook: every line goes to this callback too; nullptr removes it.
using LogHook = void (*)(LogLevel, std::string_view, void* user);
void SetLogHook(LogHook hook, void* user);

}  // namespace engine
