/*
 * Sends each log line, under one mutex, to as many as three places in turn: stderr unless quiet,
 * the log file if open, the hook if set. The setters take the same mutex, so no line meets a
 * half-made change.
 */
#include "engine/util/Log.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::ofstream file;
    bool quiet = false;
    LogHook hook = nullptr;
    void* hookUser = nullptr;
};
LogState& State() {
    static LogState s;
    return s;
}
void Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    const char* tag = level == LogLevel::Error ? "[error] " : "";
    if (!s.quiet) {
        // A string_view need not end in a null, so the length is passed.
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(message.size()), message.data());
    }
    if (s.file.is_open()) {
        s.file << tag << message << '\n';
        s.file.flush();
    }
    // The hook runs with the mutex held, so it must not log or call a setter.
    if (s.hook) s.hook(level, message, s.hookUser);
}
}  // namespace

void LogInfo(std::string_view message) { Write(LogLevel::Info, message); }
void LogError(std::string_view message) { Write(LogLevel::Error, message); }

void SetLogFile(const std::filesystem::path& file) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    if (!file.empty()) s.file.open(file, std::ios::app);
}

void SetLogQuiet(bool quiet) {
    std::lock_guard lock(State().mutex);
    State().quiet = quiet;
}

void SetLogHook(LogHook hook, void* user) {
    std::lock_guard lock(State().mutex);
    State().hook = hook;
    State().hookUser = user;
}

}  // namespace engine
