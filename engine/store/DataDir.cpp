#include "engine/store/DataDir.h"

#include <cstdlib>
#include <system_error>

namespace engine {
namespace {
std::filesystem::path& Chosen() {
    static std::filesystem::path p;
    return p;
}
// Whether Chosen() was created already: resource lookups ask for the folder often, so it is made once.
bool& Made() {
    static bool m = false;
    return m;
}
std::filesystem::path DefaultDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "swapnest";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "swapnest";
    return std::filesystem::current_path() / "swapnest-data";
}
}  // namespace

std::filesystem::path DataDir() {
    if (Chosen().empty()) Chosen() = DefaultDir();
    if (!Made()) {
        std::error_code ec;
        std::filesystem::create_directories(Chosen(), ec);
        Made() = !ec;
    }
    return Chosen();
}

void SetDataDir(const std::filesystem::path& dir) {
    Chosen() = dir;
    Made() = false;
}

}  // namespace engine
