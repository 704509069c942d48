#include "board/GameScene.h"

#include <algorithm>

#include "board/GameControl.h"
#include "board/MapGround.h"
#include "engine/app/App.h"
#include "engine/scene/Prefab.h"
#include "engine/util/Log.h"
#include "shell/Global.h"
#include "shell/SaveManager.h"

namespace {
engine::SceneRegistrar<GameScene> registrar("game");

// A lone target's box sits in the middle of the two boxes' places.
constexpr float kLoneTargetY = 39;
// How far the board's shadow falls below it, in board units.
constexpr float kShadowDrop = 9;

template <class T>
T* Need(engine::Node* root, const std::string& path) {
    T* n = root ? root->FindAs<T>(path) : nullptr;
    if (!n) engine::LogError("game scene: the layout has no " + path);
    return n;
}
}  // namespace

int GameScene::LevelToPlay() {
    if (engine::App* app = engine::App::Current(); app && app->Options().level) return *app->Options().level;
    return std::max(1, SaveManager::Instance().GetWalletData().gameLevel);
}

void GameScene::Start() {
    layout = engine::Prefabs::Instantiate(kLayout, this);
    if (!layout) {
        ShowProblem("The board screen could not be built.");
        return;
    }
    FindNodes();
    FitBackground();

    engine::Node* control = Need<engine::Node>(layout, "control");
    if (!control || !targetBg || !toolBg || !moveText || !levelText) {
        ShowProblem("The board screen could not be built.");
        return;
    }
    gameControl = control->Add<GameControl>();
    gameControl->StretchToParent();
    // The controller's own panels are plain stand-ins; the layout's take their place before the level starts,
    // so the build writes the moves and level into them and the start animations move them.
    gameControl->m_targetBg->Destroy();
    gameControl->m_toolBg->Destroy();
    gameControl->m_targetBg = targetBg;
    gameControl->m_toolBg = toolBg;
    gameControl->m_moveText = moveText;
    gameControl->m_levelText = levelText;

    // The board is laid out at 0.95 of its size on the reference screen; wide screens shrink it further at start.
    gameControl->m_board->SetScale(gameControl->m_winScale);
    gameControl->m_screenSize = engine::SceneManager::Instance().ScreenSize();
    Global::curLevel = LevelToPlay();
    gameControl->m_level = Global::curLevel;
    levelLoaded = gameControl->Start();
    if (!levelLoaded) {
        ShowProblem("Level " + std::to_string(gameControl->m_level) + " could not be loaded.");
        return;
    }
    AddBoardShadow();
    ShowTargets();
    const auto& tools = SaveManager::Instance().GetWalletData().toolNums;
    ShowToolCounts({tools[3], tools[4], tools[5], tools[6]});
    if (energyFill) energyFill->SetFillAmount(static_cast<float>(gameControl->m_energy) / 1000.0f);
}

void GameScene::OnDestroy() {
    if (gameControl) gameControl->End();
}

void GameScene::FindNodes() {
    targetBg = Need<engine::Node>(layout, kTargetPanel);
    const std::string tp = std::string(kTargetPanel) + "/";
    for (int i = 0; i < 2; ++i) {
        const std::string box = tp + "targets/box" + std::to_string(i);
        targetBoxes[i] = Need<engine::Picture>(layout, box);
        targetIcons[i] = Need<engine::Picture>(layout, box + "/icon");
        targetTexts[i] = Need<engine::Label>(layout, box + "/Text");
        targetTicks[i] = Need<engine::Picture>(layout, box + "/gou");
    }
    moveText = Need<engine::Label>(layout, tp + "moves/movesBg/moveText");
    levelText = Need<engine::Label>(layout, tp + "lvBg/levelText");
    energyBar = Need<engine::Picture>(layout, tp + "juduBg");
    energyFill = Need<engine::Picture>(layout, tp + "juduBg/fill");
    energyIcon = Need<engine::Picture>(layout, tp + "juduBg/icon");
    energyLock = Need<engine::Picture>(layout, tp + "lock");

    toolBg = Need<engine::Node>(layout, kToolBar);
    const std::string tb = std::string(kToolBar) + "/";
    for (int i = 0; i < 4; ++i) {
        const std::string slot = tb + "tool" + std::to_string(i);
        toolBtns[i] = Need<engine::Button>(layout, slot);
        toolIcons[i] = Need<engine::Picture>(layout, slot + "/icon");
        toolNumBgs[i] = Need<engine::Picture>(layout, slot + "/numBg");
        toolTexts[i] = Need<engine::Label>(layout, slot + "/Text");
    }
    videoTool = Need<engine::Button>(layout, "rightDock/videoTool");
    settingsBtn = Need<engine::Button>(layout, "settings");
    fiveMoveLeft = Need<engine::Picture>(layout, "m_5MoveLeft");
    skipPanel = Need<engine::Picture>(layout, "skipPanel");
    skipTip = Need<engine::Picture>(layout, "skipPanel/tip");
}

void GameScene::FitBackground() {
    // The backdrop is drawn for 1280 x 720 and covers taller canvases by growing; wider ones crop its top and
    // bottom, so it never stretches out of shape.
    if (auto* bg = layout->FindAs<engine::Picture>("bg")) {
        const engine::Vec2 canvas = engine::SceneManager::Instance().CanvasSize();
        bg->SetScale(std::max(1.0f, canvas.y / 720.0f));
    }
}

void GameScene::AddBoardShadow() {
    // The board's own border tiles once more, darkened and a little lower, under the board: a soft shadow that
    // follows whatever outline the level gives the board.
    const MapGround* ground = gameControl->m_ground;
    if (!ground) return;
    boardShadow = gameControl->m_board->Add<MapGround>(ground->m_tileSet);
    boardShadow->SetName("shadow");
    boardShadow->SetSiblingIndex(0);
    boardShadow->SetPosition(0, -kShadowDrop);
    boardShadow->setData(ground->m_width, ground->m_height, ground->m_data);
    for (int j = 0; j <= ground->m_width; ++j)
        for (int i = 0; i <= ground->m_height; ++i)
            if (Ground* t = boardShadow->m_tiles[j][i]) t->m_texture->SetColor(engine::Color(0.16f, 0.08f, 0.02f, 0.28f));
}

void GameScene::ShowTargets() {
    if (!gameControl) return;
    const int n = std::min<int>(2, static_cast<int>(gameControl->m_collectTargets.size()));
    for (int i = 0; i < 2; ++i) {
        if (!targetBoxes[i]) continue;
        targetBoxes[i]->SetActive(i < n);
        if (i >= n) continue;
        if (targetIcons[i])
            targetIcons[i]->SetKey("m3game/target/" + std::to_string(gameControl->m_collectTargets[i].type));
        if (targetTexts[i]) {
            targetTexts[i]->SetText(std::to_string(gameControl->m_targetCounts2[i]));
            targetTexts[i]->SetActive(true);
        }
        if (targetTicks[i]) targetTicks[i]->SetActive(false);
    }
    if (n == 1 && targetBoxes[0]) targetBoxes[0]->SetPosition(targetBoxes[0]->Position().x, kLoneTargetY);
}

void GameScene::ShowToolCounts(const std::array<int, 4>& counts) {
    for (int i = 0; i < 4; ++i) {
        if (!toolNumBgs[i] || !toolTexts[i]) continue;
        const bool some = counts[i] > 0;
        toolNumBgs[i]->SetKey(some ? "m3game/ui/num_bg" : "m3game/ui/add_bg");
        toolTexts[i]->SetText(some ? std::to_string(counts[i]) : "");
    }
}

void GameScene::ShowProblem(const std::string& text) {
    engine::LogError("game scene: " + text);
    // Nothing of the level is shown; the player reads why and goes back.
    if (layout)
        for (const char* part : {"leftDock", "rightDock", "control"})
            if (engine::Node* n = layout->Find(part)) n->SetActive(false);
    auto* panel = Add<engine::Picture>("problem", "UI/panel");
    panel->SetSize(640, 360);
    panel->SetSliceBorder(40);
    auto* label = panel->Add<engine::Label>("Text", text);
    label->SetSize(540, 160);
    label->SetPosition(0, 50);
    label->SetFontSize(36);
    label->SetWrap(true);
    label->SetColor(engine::Color::Hex(0x6B3A10));
    auto* back = panel->Add<engine::Button>("back", "UI/btn_green");
    back->SetSize(240, 90);
    back->SetPosition(0, -95);
    back->SetSliceBorder(40);
    auto* word = back->Add<engine::Label>("Text", "OK");
    word->StretchToParent();
    word->SetFontSize(40);
    word->SetOutline(engine::Color::Hex(0x1F6A22), 3);
    back->AddListener([] {
        engine::SceneManager::Instance().LoadScene(engine::SceneManager::IsRegistered("Main") ? "Main" : "Start");
    });
}
