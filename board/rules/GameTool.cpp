// Boosters: the bar and its counts, using a booster on a cell, the pre-level and win-streak gifts, the video
// booster's gift, and the random choice of plain pieces they all take.
#include "board/rules/GameTool.h"

#include <algorithm>
#include <string>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/GameGuide.h"
#include "board/rules/Cage.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/PaoPao.h"
#include "board/rules/ToolPanelCtrl.h"
#include "board/rules/VideoTool.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "shell/Global.h"
#include "shell/SaveManager.h"

namespace {
constexpr const char* kPropLayer = "Prefabs/PropLayer";

// What the booster animation shows for each slot (the bar's own pictures; the animation plays on top of the
// cell).
constexpr const char* kToolLook[4] = {"m3game/tool/hammer", "m3game/tool/cross", "m3game/tool/bomb",
                                      "m3game/tool/windmill"};

// The win-streak gifts: a colour piece, then a fly piece, then a column rocket, 0.2 s apart from 2.2 s.
constexpr double kStreakFirstGift = 2.2;
constexpr int kStreakDelayUnits[3] = {15, 16, 17};
// Gifts are spaced in units of this many seconds.
constexpr double kGiftUnit = 0.2;

// A piece that may be destroyed while a timed step waits for it.
struct Held {
    BaseBox* box = nullptr;
    std::weak_ptr<const bool> alive;
    explicit Held(BaseBox* b) : box(b) {
        if (b) alive = b->AliveToken();
    }
    BaseBox* Get() const {
        auto p = alive.lock();
        return box && p && *p ? box : nullptr;
    }
};

// A node that goes away after `seconds` (the booster animations).
void RemoveAfter(engine::Node* n, double seconds) {
    engine::Scheduler::Current().After(
        seconds, [n] { n->Destroy(); }, n);
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The bar

GameTool::GameTool(GameControl* control) : gameControl(control) {
    // In the game the board plays Global.curLevel; the board's own number is the same there and is all a
    // simulator thread may read.
    gameLevel = control->m_level;
    InitTool();
}

GameTool::~GameTool() {
    // The screen's buttons may be gone before the board when the scene is taken down.
    for (int i = 0; i < 4; ++i) {
        auto alive = m_btnAlive[i].lock();
        if (toolBtns[i] && alive && *alive) toolBtns[i]->RemoveAllListeners();
    }
}

int& GameTool::WalletSlot(int k) {
    if (gameControl->m_useShell) return SaveManager::Instance().GetWalletData().toolNums[k];
    return m_localTools[k];
}

int GameTool::WalletCount(int k) const {
    return const_cast<GameTool*>(this)->WalletSlot(k);
}

void GameTool::FindSlots() {
    engine::Node* bar = gameControl->m_toolBg;
    if (!bar) return;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "tool" + std::to_string(i);
        auto* btn = bar->FindAs<engine::Button>(name);
        if (btn) {
            toolIcon[i] = btn->FindAs<engine::Picture>("icon");
            toolAdd[i] = btn->FindAs<engine::Picture>("numBg");
            toolText[i] = btn->FindAs<engine::Label>("Text");
        } else {
            // A board made without the game screen gets plain slots, so the rules run the same everywhere.
            btn = bar->Add<engine::Button>(name, gameControl->toolBgSp[0]);
            btn->SetSize(104, 104);
            btn->SetPosition(0, 168 - 112 * i);
            // The slot's picture and count only show toolNums: where nothing is seen they are not made.
            if (fx::Shown()) {
                toolIcon[i] = btn->Add<engine::Picture>("icon", kToolLook[i]);
                toolIcon[i]->SetSize(78, 78);
                toolAdd[i] = btn->Add<engine::Picture>("numBg", gameControl->addSp[1]);
                toolAdd[i]->SetSize(42, 42);
                toolText[i] = btn->Add<engine::Label>("Text");
            }
        }
        toolBtns[i] = btn;
        m_btnAlive[i] = btn->AliveToken();
        btn->RemoveAllListeners();
        btn->AddListener([gc = gameControl, i] { gc->OnToolClick(i); });
    }
}

void GameTool::ShowCount(int i) {
    if (toolNums[i] > 0) {
        if (toolAdd[i]) toolAdd[i]->SetKey(gameControl->addSp[1]);
        if (toolText[i]) toolText[i]->SetText(std::to_string(toolNums[i]));
    } else {
        if (toolAdd[i]) toolAdd[i]->SetKey(gameControl->addSp[0]);
        if (toolText[i]) toolText[i]->SetText("");
    }
}

void GameTool::InitTool() {
    FindSlots();
    for (int i = 0; i < 4; ++i) toolNums[i] = WalletCount(i + kWalletOffset);
    for (int i = 0; i < 4; ++i) {
        const bool locked = gameLevel < kUnlockLevel[i];
        if (engine::Button* b = toolBtns[i]) {
            b->SetKey(gameControl->toolBgSp[locked ? 1 : 0]);
            b->SetInteractable(!locked);
        }
        for (engine::Node* part :
             {static_cast<engine::Node*>(toolIcon[i]), static_cast<engine::Node*>(toolAdd[i]),
              static_cast<engine::Node*>(toolText[i])})
            if (part) part->SetActive(!locked);
        if (!locked) ShowCount(i);
    }
    // The energy bar opens after the first levels; until then its locked picture stands in its place.
    if (engine::Node* panel = gameControl->m_targetBg; panel && gameLevel <= 7) {
        if (engine::Node* lock = panel->Find("lock")) lock->SetActive(true);
        if (engine::Node* bar = panel->Find("juduBg")) bar->SetActive(false);
    }

    // The video booster sits beside the bar on the game screen; a board without the screen gets a hidden one.
    engine::Button* video = nullptr;
    if (engine::Node* dock = gameControl->m_toolBg ? gameControl->m_toolBg->Parent() : nullptr)
        video = dock->FindAs<engine::Button>("videoTool");
    if (!video) video = gameControl->Add<engine::Button>("videoTool", "m3game/tool/video");
    videoTool = std::make_unique<VideoTool>(gameControl, video);
    gameControl->m_videoTool = videoTool.get();
}

void GameTool::BuyCallBack() {
    for (int i = 0; i < 4; ++i) {
        toolNums[i] = WalletCount(i + kWalletOffset);
        if (gameLevel >= kUnlockLevel[i] && toolNums[i] > 0) ShowCount(i);
    }
}

void GameTool::UseTool(int i) {
    if (i < 0 || i > 3 || gameControl->GuideSwitch) return;  // the tutorial's booster is free
    int& wallet = WalletSlot(i + kWalletOffset);
    wallet = std::max(0, wallet - 1);
    toolNums[i] = std::max(0, toolNums[i] - 1);
    ShowCount(i);
}

// ---------------------------------------------------------------------------------------------------------------
// Plain pieces for gifts

std::vector<BaseBox*> GameTool::InitBoxList() const {
    const GameControl* gc = gameControl;
    std::vector<BaseBox*> list;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            if (!gc->gameFinish->CheckCanMove(r, c)) continue;
            BaseBox* box = gc->Box_Arr[r][c];
            if (box->m_kind != 0 || box->m_type < 1 || box->m_type > 6) continue;
            if (box->m_specialType != SpecialType::No_Clear ||
                gc->Status_Arr[r][c] != GameControl::_Available_)
                continue;
            list.push_back(box);
        }
    return list;
}

std::vector<BaseBox*> GameTool::InitNotBubbleBoxList() const {
    std::vector<BaseBox*> list = InitBoxList();
    std::erase_if(list, [](const BaseBox* b) { return b->m_isBubble; });
    return list;
}

BaseBox* GameTool::GetBoxByList(std::vector<BaseBox*>& list) const {
    if (list.empty()) return nullptr;
    const int i = engine::Random::Global().Range(0, static_cast<int>(list.size()));
    BaseBox* box = list[i];
    list.erase(list.begin() + i);
    return box;
}

void GameTool::GiftAt(BaseBox* box, SpecialType type, double delay) {
    // No plain piece left for this gift: it is skipped.
    if (!box) return;
    GameControl* gc = gameControl;
    const Held held(box);
    engine::Scheduler::Current().After(
        delay,
        [gc, held, type] {
            BaseBox* b = held.Get();
            // The player may have moved or matched it meanwhile; a piece that is no longer a plain one at
            // rest keeps what it became.
            if (!b || gc->Box_Arr[b->m_row][b->m_col] != b || b->m_specialType != SpecialType::No_Clear ||
                b->m_type < 1 || b->m_type > 6 ||
                gc->Status_Arr[b->m_row][b->m_col] != GameControl::_Available_)
                return;
            b->SetSpecial(type);
            gc->gameAction->BringAction(b->m_row, b->m_col);
        },
        gc);
}

// ---------------------------------------------------------------------------------------------------------------
// Start-of-level gifts

void GameTool::ShowStreakTip() {
    gameControl->gameAction->PlaySound("ui_streak_reward");
    // The streak tip "Prefabs/LianshengTip" and the "lizi/sockets" sparkle show here for 2 s (then the tip
    // shrinks away in 0.2 s) once the win streak's views exist; the gifts do not wait for them.
}

void GameTool::InitBringBoost() {
    GameControl* gc = gameControl;
    int n = 0;
    auto at = [&n](double extra) { return n * kGiftUnit + extra; };

    if (gc->m_useShell) {
        // Only the player's gifts need the pieces they may land on; a board without the shell places none.
        std::vector<BaseBox*> list = InitBoxList();
        const SingleData& single = SaveManager::Instance().GetSingleData();
        if (single.winStreakOpen && single.winCount > 0) {
            ShowStreakTip();
            const SpecialType gifts[3] = {SpecialType::Color_Clear, SpecialType::Fly_Clear,
                                          SpecialType::Col_Clear};
            const int count = std::min(3, single.winCount);
            for (int k = 0; k < count; ++k) {
                GiftAt(GetBoxByList(list), gifts[k], kStreakFirstGift + kGiftUnit * k);
                n = kStreakDelayUnits[k];
            }
        }

        auto spendBring = [&](int k) {
            Global::bringBoosts[k] = false;
            if (gameLevel > kFreeBringUpTo[k]) {
                int& wallet = WalletSlot(k);
                wallet = std::max(0, wallet - 1);
            }
        };
        if (Global::bringBoosts[0]) {
            spendBring(0);
            GiftAt(GetBoxByList(list), SpecialType::Area_Clear, at(0.1));
            GiftAt(GetBoxByList(list), SpecialType::Area_Clear, at(0.3));
            n += 2;
        }
        if (Global::bringBoosts[1]) {
            spendBring(1);
            GiftAt(GetBoxByList(list), SpecialType::Col_Clear, at(0.1));
            GiftAt(GetBoxByList(list), SpecialType::Row_Clear, at(0.3));
            n += 2;
        }
        if (Global::bringBoosts[2]) {
            spendBring(2);
            GiftAt(GetBoxByList(list), SpecialType::Color_Clear, at(0.1));
            n += 1;
        }
        if (Global::freeBoosts) {
            Global::freeBoosts = false;
            GiftAt(GetBoxByList(list), SpecialType::Color_Clear, at(0.1));
        }
    }

    engine::Scheduler::Current().After(
        at(0.3), [gc] { gc->ControlTouch = true; }, gc);
}

void GameTool::VideoGetColor() {
    std::vector<BaseBox*> list = InitBoxList();
    BaseBox* box = GetBoxByList(list);
    if (!box) return;
    GameControl* gc = gameControl;
    const Held held(box);
    engine::DOScale(box, 1.3f, 0.2);
    engine::Scheduler::Current().After(
        0.2,
        [gc, held] {
            BaseBox* b = held.Get();
            if (!b || gc->Box_Arr[b->m_row][b->m_col] != b || b->m_specialType != SpecialType::No_Clear)
                return;
            b->SetSpecial(SpecialType::Fly_Clear);
            engine::DOScale(b, 1.0f, 0.3);
            gc->gameAction->BringAction(b->m_row, b->m_col);
        },
        gc);
}

// ---------------------------------------------------------------------------------------------------------------
// The controller's side of the bar

bool GameFinish::CheckNormalBox(int r, int c) const {
    const GameControl* gc = gameControl;
    if (!gc->InBoard(r, c)) return false;
    const BaseBox* b = gc->Box_Arr[r][c];
    return b && b->m_kind == 0 && b->m_type >= 1 && b->m_type <= 6 && b->rubberLv <= 0 && b->iceLv <= 0 &&
           b->m_specialType == SpecialType::No_Clear && !gc->Cage_Arr[r][c] && !gc->PaoPao_Arr[r][c];
}

namespace {
ToolPanelCtrl* Panel(GameControl* gc) {
    if (!gc->m_toolPanel) {
        // Made behind the board: the board stays bright above the dimming and takes the tap that uses the
        // booster.
        gc->m_toolPanel = engine::Prefabs::InstantiateAs<ToolPanelCtrl>(ToolPanelCtrl::kLayout, gc);
        if (gc->m_toolPanel) {
            gc->m_toolPanel->gameControl = gc;
            gc->m_toolPanel->SetSiblingIndex(0);
        }
    }
    return gc->m_toolPanel;
}
}  // namespace

void GameControl::OnToolClick(int index) {
    if (!ControlTouch || index < 0 || index > 3 || !gameTool) return;
    GameTool& tool = *gameTool;
    if (tool.gameLevel < GameTool::kUnlockLevel[index]) return;
    // The booster a tutorial step hands over is the player's to pick even with none left: its use there is
    // free, and the purchase popup would leave the tutorial waiting for a pick that never comes.
    if (tool.toolNums[index] > 0 || gameGuide->OffersTool(index)) {
        gameAction->PlaySound("button");
        if (m_toolIndex == -1) {
            if (GuideSwitch) {
                // Picking the booster the tutorial points at ends that step; the next one shows where to use
                // it.
                GuideSwitch = false;
                gameGuide->HideGuide();
                gameGuide->ShowGuide();
            }
            m_toolIndex = index;
            if (ToolPanelCtrl* p = Panel(this)) p->ShowPanel(index, tool.toolBtns[index]);
        } else {
            // Any slot pressed while a booster is selected only puts the selection down.
            m_toolIndex = -1;
            if (m_toolPanel) m_toolPanel->HidePanel();
        }
        return;
    }
    gameAction->PlaySound("ui_prop_show");
    m_clickToolIndex = index;
    const int element = index + GameTool::kWalletOffset;
    if (engine::Prefabs::IsRegistered(kPropLayer)) {
        engine::Node* popup = engine::Prefabs::Instantiate(kPropLayer, Parent() ? Parent() : this);
        if (auto* handOver = dynamic_cast<ToolPurchaseHandOver*>(popup)) {
            handOver->InitTool(element, [this] { BuyCallBack(); });
            return;
        }
        if (popup) popup->Destroy();
    }
    engine::LogInfo("booster purchase: \"Prefabs/PropLayer\" for wallet element " + std::to_string(element) +
                    " is not built yet");
}

void GameControl::BuyCallBack() {
    if (!gameTool) return;
    gameTool->BuyCallBack();
    const int i = m_clickToolIndex;
    if (i < 0 || i > 3 || gameTool->toolNums[i] <= 0) return;
    if (m_toolIndex != -1 && m_toolPanel) m_toolPanel->HidePanel();
    m_toolIndex = i;
    if (ToolPanelCtrl* p = Panel(this)) p->ShowPanel(i, gameTool->toolBtns[i]);
}

void GameControl::OnGetReward(const std::any&) {
    if (gameTool) gameTool->BuyCallBack();
}

void GameControl::UseTool(int r, int c) {
    if (!InBoard(r, c) || ChessBoard_Arr[r][c] != 0 || !gameTool) return;
    // During a tutorial step only the cell it marks takes the booster.
    if (GuideSwitch && !Guide_Arr[r][c]) return;
    GameTool& tool = *gameTool;
    const int index = m_toolIndex;
    engine::Node* fx = m_effectLayer ? m_effectLayer : m_board;
    const engine::Vec2 cell = GetPoint(r, c).xy();
    switch (index) {
        case GameTool::kHammer: {
            tool.UseTool(index);
            gameClear->MarkAvail(r, c, 0);
            auto* anim = fx->Add<engine::Picture>("toolSpine", kToolLook[index]);
            anim->SetSize(110, 110);
            anim->SetPosition(cell + engine::Vec2(30, 30));
            anim->SetScale(0.5f);
            engine::DOScale(anim, 1.0f, 0.3);
            engine::Scheduler::Current().After(
                0.7,
                [this, r, c, anim] {
                    gameAction->PlaySound("m_tool1");
                    DoClear(true);
                    gameAction->ToolAction(r, c, 0);
                    anim->Destroy();
                },
                anim);
            break;
        }
        case GameTool::kCross: {
            gameAction->PlaySound("m_tool2");
            tool.UseTool(index);
            auto* anim = fx->Add<engine::Picture>("toolSpine", kToolLook[index]);
            anim->SetSize(110, 110);
            anim->SetPosition(cell);
            gameAction->ToolAction(r, c, 1);
            gameClear->MatchColRowBag(r, c);
            engine::Scheduler::Current().After(
                1.0,
                [this, anim] {
                    DoClear(true);
                    anim->Destroy();
                },
                anim);
            break;
        }
        case GameTool::kBomb: {
            // The bomb only takes a normal piece; any other tap leaves the booster selected.
            if (!gameFinish->CheckNormalBox(r, c)) return;
            gameAction->PlaySound("m_tool3");
            tool.UseTool(index);
            BaseBox* box = Box_Arr[r][c];
            box->SetSpecial(SpecialType::Area_Clear);
            box->SetScale(0.0f);
            engine::Sequence(box)
                .Append(engine::DOScale(box, 1.2f, 0.2))
                .Append(engine::DOScale(box, 1.0f, 0.2));
            gameAction->BringAction(r, c);
            break;
        }
        case GameTool::kWindmill: {
            gameAction->PlaySound("m_tool4");
            tool.UseTool(index);
            ControlTouch = false;
            gameAction->ToolAction(r, c, 3);
            auto* anim = fx->Add<engine::Picture>("toolSpine", kToolLook[index]);
            anim->SetSize(240, 240);
            anim->SetPosition(0, 0);
            anim->SetScale(0.3f);
            engine::DOScale(anim, 1.0f, 0.3);
            engine::Scheduler::Current().After(
                0.3,
                [this, anim] {
                    gameFinish->ExchangeBox();
                    RemoveAfter(anim, 1.0);
                    // The shuffled pieces land after 1 s; the refill then resolves any lines the shuffle made
                    // and brings the board back to rest, which switches the input on again.
                    engine::Scheduler::Current().After(
                        1.4, [this] { gameDown->FillBox(); }, this);
                },
                this);
            break;
        }
        default:
            return;
    }
    m_toolIndex = -1;
    if (m_toolPanel) m_toolPanel->HidePanel();
    if (GuideSwitch) {
        GuideSwitch = false;
        Guide_Arr[r][c] = 0;
        gameGuide->HideGuide();
    }
}
