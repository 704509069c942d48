// swapnest: the game in a window (or headless for automation).
#include "engine/app/App.h"

int main(int argc, char** argv) {
    engine::AppConfig config;
    config.title = "Swapnest";
    config.firstScene = "Logo";
    config.background = engine::Color::Hex(0x2B1D14);
    return engine::RunApp(argc, argv, config);
}
