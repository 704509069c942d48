#include "engine/store/DataDir.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace engine {
namespace {
// Simulator threads read resources (and so this folder) at the same time; the choice is guarded.
struct Choice {
    std::mutex mutex;
    std::filesystem::path dir;
    // Whether `dir` was created already: resource lookups ask for the folder often, so it is made once.
    bool made = false;
    std::atomic<uint64_t> version{0};
};
Choice& C() {
    static Choice c;
    return c;
}
std::filesystem::path DefaultDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "swapnest";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "swapnest";
    return std::filesystem::current_path() / "swapnest-data";
}
}  // namespace

std::filesystem::path DataDir() {
    Choice& c = C();
    std::lock_guard lock(c.mutex);
    if (c.dir.empty()) c.dir = DefaultDir();
    if (!c.made) {
        std::error_code ec;
        std::filesystem::create_directories(c.dir, ec);
        c.made = !ec;
    }
    return c.dir;
}

void SetDataDir(const std::filesystem::path& dir) {
    Choice& c = C();
    std::lock_guard lock(c.mutex);
    c.dir = dir;
    c.made = false;
    c.version.fetch_add(1, std::memory_order_release);
}

uint64_t DataDirVersion() { return C().version.load(std::memory_order_acquire); }

}  // namespace engine
