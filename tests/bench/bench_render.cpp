// Drawing speed of the SDL renderer with SDL's software renderer: a 1280 x 720 frame of 500 pictures (the
// board's piece art), offscreen and, when a display is there (Xvfb), in a window including the present.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SdlRenderer.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"
#include "engine/util/Log.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// The first few piece pictures of the shipped art, by key.
std::vector<std::string> PieceKeys() {
    fs::path box = fs::path(SWAPNEST_SOURCE_DIR) / "resources" / "m3game" / "box";
    std::vector<std::string> keys;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(box, ec))
        if (e.path().extension() == ".svg") keys.push_back("m3game/box/" + e.path().stem().string());
    std::sort(keys.begin(), keys.end());
    if (keys.size() > 6) keys.resize(6);
    return keys;
}

// 500 pictures of 64 x 64 pixels in a 25 x 20 grid over a 1280 x 720 screen, optionally rotated.
std::unique_ptr<Node> FiveHundredPictures(float rotation) {
    Resources::SetRoot(fs::path(SWAPNEST_SOURCE_DIR) / "resources");
    std::vector<std::string> keys = PieceKeys();
    if (keys.empty()) keys.push_back("missing/piece");
    auto root = std::make_unique<Node>("root");
    root->SetSize(1280, 720);
    for (int i = 0; i < 500; ++i) {
        Picture* p = root->Add<Picture>("p", keys[i % keys.size()]);
        p->SetSize(64, 64);
        p->SetPosition(-610 + (i % 25) * 50.0f, -330 + (i / 25) * 34.0f);
        p->SetRotation(rotation);
    }
    return root;
}

const Affine kCanvasToScreen{1, 0, 0, -1, 640, 360};

void RunFrames(benchmark::State& state, SdlRenderer& r, const Node& root, bool present) {
    // The first frame rasterises the SVGs; steady frames reuse the textures.
    r.BeginFrame(Color(0.2f, 0.15f, 0.1f, 1));
    DrawTree(root, r, kCanvasToScreen);
    for (auto _ : state) {
        r.BeginFrame(Color(0.2f, 0.15f, 0.1f, 1));
        DrawTree(root, r, kCanvasToScreen);
        if (present)
            r.Present();
        else
            SDL_RenderFlush(r.Sdl());
    }
    state.counters["pictures"] = 500;
}

void BM_Frame500PicturesOffscreen(benchmark::State& state) {
    SetLogQuiet(true);
    auto root = FiveHundredPictures(static_cast<float>(state.range(0)));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sr = SDL_CreateSoftwareRenderer(s);
    {
        SdlRenderer r(sr);
        RunFrames(state, r, *root, false);
    }
    SDL_DestroyRenderer(sr);
    SDL_FreeSurface(s);
}
BENCHMARK(BM_Frame500PicturesOffscreen)->Arg(0)->Arg(15)->ArgName("rotation")->Unit(benchmark::kMillisecond);

void BM_Frame500PicturesWindow(benchmark::State& state) {
    SetLogQuiet(true);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1280, 720, 0);
    SDL_Renderer* sr = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!sr) {
        state.SkipWithError("no window");
    } else {
        auto root = FiveHundredPictures(0);
        SdlRenderer r(sr);
        RunFrames(state, r, *root, true);
    }
    if (sr) SDL_DestroyRenderer(sr);
    if (w) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_Frame500PicturesWindow)->Unit(benchmark::kMillisecond);

// The frame's text: 60 labels of a few words (cached textures after the first frame).
void BM_Frame60Labels(benchmark::State& state) {
    SetLogQuiet(true);
    Node root("root");
    root.SetSize(1280, 720);
    for (int i = 0; i < 60; ++i) {
        Label* l = root.Add<Label>("l", "Level " + std::to_string(i + 1));
        l->SetSize(200, 40);
        l->SetFontSize(28);
        l->SetOutline(Color(0, 0, 0, 1), 2);
        l->SetPosition(-540 + (i % 6) * 210.0f, -300 + (i / 6) * 60.0f);
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sr = SDL_CreateSoftwareRenderer(s);
    {
        SdlRenderer r(sr);
        RunFrames(state, r, root, false);
    }
    SDL_DestroyRenderer(sr);
    SDL_FreeSurface(s);
}
BENCHMARK(BM_Frame60Labels)->Unit(benchmark::kMillisecond);

}  // namespace
