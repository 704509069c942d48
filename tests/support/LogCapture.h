#pragma once
// Keeps the error lines logged while alive and keeps the test output quiet meanwhile.
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/Log.h"

namespace fixtures {

class LogCapture {
  public:
    LogCapture() {
        engine::SetLogQuiet(true);
        engine::SetLogHook(&LogCapture::Hook, this);
    }
    ~LogCapture() {
        engine::SetLogHook(nullptr, nullptr);
        engine::SetLogQuiet(false);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // How many error lines contain `text`.
    int ErrorsWith(const std::string& text) const {
        int n = 0;
        for (const auto& l : errors_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    // Every error line so far, oldest first.
    const std::vector<std::string>& Errors() const { return errors_; }
    // Forgets the lines so far.
    void Clear() { errors_.clear(); }

  private:
    static void Hook(engine::LogLevel level, std::string_view line, void* self) {
        if (level == engine::LogLevel::Error) static_cast<LogCapture*>(self)->errors_.emplace_back(line);
    }
    std::vector<std::string> errors_;
};

}  // namespace fixtures
