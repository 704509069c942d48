// The shipped levels and their tutorials. Every level file must load with the board's own reader and build a
// sound board on which the player has a move, whatever the colour draws; every tutorial must fit the board it is
// shown on: its cells are board cells, its guided swap is one the board accepts and makes what the text promises,
// and a second guided swap (levels 2 to 5) still finds its special piece where the first swap made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/BaseBox.h"
#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/GameMatch.h"
#include "board/MapData.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kResources = fs::path(SWAPNEST_SOURCE_DIR) / "resources";

// Colour draws tried per level: the colour plan and the refill are random, the level must work for all of them.
constexpr int kSeeds = 8;

// Numbers N of the files "<folder>/<prefix>N.json".
std::vector<int> NumberedFiles(const fs::path& folder, const std::string& prefix) {
    std::vector<int> out;
    const std::regex name(prefix + "([1-9][0-9]*)\\.json");
    if (!fs::is_directory(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        if (std::regex_match(file, m, name)) out.push_back(std::stoi(m[1]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> ShippedLevels() { return NumberedFiles(kResources / "maps", "map"); }

// What a tutorial step does, as the in-level tutorial shows it.
enum class Step { Board, Ui, Energy, Booster };

// The tutorial levels and their steps in order, with the booster slot of each booster step.
struct Tutorial {
    int level;
    std::vector<Step> steps;
    int slot = -1;  // booster slot shown by the first step (booster-first levels)
};
const std::vector<Tutorial>& Tutorials() {
    using S = Step;
    static const std::vector<Tutorial> t = {
        {1, {S::Board, S::Ui}},         {2, {S::Board, S::Board}},      {3, {S::Board, S::Board}},
        {4, {S::Board, S::Board}},      {5, {S::Board, S::Board}},      {6, {S::Board}},
        {7, {S::Board}},                {8, {S::Energy}},               {9, {S::Board}},
        {12, {S::Booster, S::Board}, 0}, {13, {S::Board}},              {17, {S::Board}},
        {21, {S::Board}},               {24, {S::Booster, S::Board}, 1}, {25, {S::Board}},
        {27, {S::Booster, S::Board}, 2}, {32, {S::Booster, S::Board}, 3}, {36, {S::Board}},
        {52, {S::Board}},
    };
    return t;
}

// What the guided swap of the first board step makes on the swapped cell that receives the line: the cell state
// the swap detector gives it, or 0 for a swap of two special pieces (a combination, no line).
const std::map<int, int>& GuidedSwapMakes() {
    static const std::map<int, int> m = {
        {1, GameControl::_Prepare_To_Clear_},        {2, GameControl::__Create_Row_Clear_},
        {3, GameControl::__Create_Fly_Clear},        {4, GameControl::__Create_Area_Clear_},
        {5, GameControl::__Create_Color_Row_Clear_}, {6, 0},
        {7, GameControl::_Prepare_To_Clear_},        {9, GameControl::_Prepare_To_Clear_},
        {13, GameControl::_Prepare_To_Clear_},       {17, GameControl::_Prepare_To_Clear_},
        {21, GameControl::_Prepare_To_Clear_},       {25, GameControl::_Prepare_To_Clear_},
        {36, GameControl::_Prepare_To_Clear_},       {52, GameControl::_Prepare_To_Clear_},
    };
    return m;
}

struct Cell {
    int r = -1, c = -1;
    bool operator==(const Cell& o) const { return r == o.r && c == o.c; }
};

std::vector<Cell> Points(const json& list) {
    std::vector<Cell> out;
    for (const json& p : list) out.push_back({p.at("x").get<int>(), p.at("y").get<int>()});
    return out;
}

// One level built through the scene start from its resource, with the scheduler, tweens and draws of this test.
class LevelBoard {
public:
    LevelBoard(int level, uint64_t seed) {
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
        engine::Random::Global().Seed(seed);
        gc_ = std::make_unique<GameControl>();
        gc_->m_level = level;
        built_ = gc_->Start();
    }
    ~LevelBoard() {
        gc_->End();
        gc_.reset();
        engine::Node::FlushDestroyed();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
    }
    LevelBoard(const LevelBoard&) = delete;
    LevelBoard& operator=(const LevelBoard&) = delete;

    bool Built() const { return built_; }
    GameControl& gc() { return *gc_; }
    BaseBox* At(Cell p) { return gc_->InBoard(p.r, p.c) ? gc_->Box_Arr[p.r][p.c] : nullptr; }

    // Runs virtual time until the board is at rest again (input back on), at most `limit` seconds.
    bool RunUntilRest(double limit = 60) {
        for (double t = 0; t < limit; t += 0.05) {
            engine::Scheduler::Current().RunFor(0.05);
            if (gc_->ControlTouch && gc_->fillDownEnd) return true;
        }
        return false;
    }

private:
    std::unique_ptr<GameControl> gc_;
    bool built_ = false;
};

// Whether the board accepts the swap of the pieces at a and b the way the swap input judges it: both cells can
// take part, and after the exchange either cell makes a line or square, or a special piece fires.
bool SwapAccepted(GameControl& gc, Cell a, Cell b) {
    BaseBox* box1 = gc.Box_Arr[a.r][a.c];
    if (!box1) return false;
    const engine::Vec2 dirs[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    const Direction names[4] = {Direction::Left, Direction::Down, Direction::Right, Direction::Up};
    std::optional<Direction> dir;
    for (int i = 0; i < 4; ++i)
        if (a.r + static_cast<int>(dirs[i].x) == b.r && a.c + static_cast<int>(dirs[i].y) == b.c) dir = names[i];
    if (!dir) return false;
    const engine::Vec2 target = gc.GetBox2ByDirection(box1, *dir);
    if (static_cast<int>(target.x) != b.r || static_cast<int>(target.y) != b.c) return false;
    BaseBox* box2 = gc.Box_Arr[b.r][b.c];
    gc.ChangeBoxWithBox(box1, b.r, b.c);
    const bool ok = gc.gameMatch->MatchItem(a.r, a.c, false) || gc.gameMatch->MatchItem(b.r, b.c, false) ||
                    gc.gameMatch->MatchSpical(box1, box2, false);
    gc.ChangeBoxWithBox(box1, a.r, a.c);
    return ok;
}

// The state the swap detector gives each cell after the guided exchange (the board is exchanged back after).
std::pair<int, int> SwapStates(GameControl& gc, Cell a, Cell b) {
    BaseBox* box1 = gc.Box_Arr[a.r][a.c];
    gc.ChangeBoxWithBox(box1, b.r, b.c);
    gc.gameMatch->MatchItem(a.r, a.c, true);
    gc.gameMatch->MatchItem(b.r, b.c, true);
    const std::pair<int, int> states{gc.Status_Arr[a.r][a.c], gc.Status_Arr[b.r][b.c]};
    gc.ChangeBoxWithBox(box1, a.r, a.c);
    for (int r = 0; r < gc.Row_InMap; ++r)
        for (int c = 0; c < gc.Col_InMap; ++c)
            if (gc.Status_Arr[r][c] > GameControl::_Available_) gc.Status_Arr[r][c] = GameControl::_Available_;
    return states;
}

bool IsPlainColour(const GameControl& gc, Cell p) {
    const BaseBox* box = gc.Box_Arr[p.r][p.c];
    return box && box->m_kind == 0 && box->m_type >= 1 && box->m_type <= 6 && box->m_specialType == SpecialType::No_Clear &&
           box->iceLv <= 0 && box->rubberLv <= 0 && !gc.Cage_Arr[p.r][p.c] && !gc.PaoPao_Arr[p.r][p.c];
}

class ShippedContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine::Resources::SetRoot(kResources); }
    static void TearDownTestSuite() { engine::Resources::SetRoot({}); }

    static std::optional<json> Guide(int level) {
        return engine::Resources::LoadJson("m3game/guide/level" + std::to_string(level));
    }
};

TEST_F(ShippedContent, LevelsRunFromOneWithoutGapsToAtLeastSixty) {
    const std::vector<int> levels = ShippedLevels();
    ASSERT_FALSE(levels.empty()) << "no level files under " << (kResources / "maps");
    EXPECT_GE(levels.back(), 60);
    for (size_t i = 0; i < levels.size(); ++i) ASSERT_EQ(levels[i], static_cast<int>(i) + 1) << "a level is missing";
}

TEST_F(ShippedContent, EveryLevelLoadsAndBuildsASoundBoardWithAPossibleMove) {
    for (int level : ShippedLevels()) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::string error;
        const std::optional<MapData> data = MapData::Load(level, &error);
        ASSERT_TRUE(data.has_value()) << error;
        EXPECT_GE(data->move, 1);
        EXPECT_TRUE(!data->targets.empty() && data->targets.size() <= 2);
        // The colour plan turns a cell into a colourless fly piece only when the colour bag has run dry, which a
        // shipped level must never allow: its first board holds exactly the special pieces the file places.
        int placedSpecials = 0;
        for (const ObjElement& o : data->objBoxes)
            if (o.kind == 0 && o.type >= 1 && o.type <= 6 && o.level > 0) ++placedSpecials;
        for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            LevelBoard b(level, seed);
            ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
            for (const std::string& problem : CheckInvariants(b.gc())) ADD_FAILURE() << problem;
            EXPECT_TRUE(b.gc().gameFinish->CheckCanMatch(false)) << "the first board offers no move";
            // Only the empty-start cells may lack a piece on a freshly built board.
            int specials = 0;
            for (int r = 0; r < b.gc().Row_InMap; ++r)
                for (int c = 0; c < b.gc().Col_InMap; ++c) {
                    const GameControl& g = b.gc();
                    if (const BaseBox* box = g.Box_Arr[r][c]; box && box->m_specialType != SpecialType::No_Clear)
                        ++specials;
                    if (g.ChessBoard_Arr[r][c] != 0 || g.Obstacle_Arr[r][c] || g.Status_Arr[r][c] == 0) continue;
                    EXPECT_NE(g.Box_Arr[r][c], nullptr) << "cell (" << r << ", " << c << ") is empty";
                }
            EXPECT_EQ(specials, placedSpecials) << "the colour bag ran dry while the first board was planned";
        }
    }
}

TEST_F(ShippedContent, TutorialFilesBelongToTheTutorialLevelsAndMatchTheirSteps) {
    std::set<int> tutorialLevels;
    for (const Tutorial& t : Tutorials()) tutorialLevels.insert(t.level);
    for (int n : NumberedFiles(kResources / "m3game" / "guide", "level"))
        EXPECT_TRUE(tutorialLevels.count(n)) << "level" << n << ".json belongs to a level without a tutorial";

    for (const Tutorial& t : Tutorials()) {
        SCOPED_TRACE("tutorial of level " + std::to_string(t.level));
        const std::optional<json> cfg = Guide(t.level);
        ASSERT_TRUE(cfg.has_value());
        EXPECT_EQ(cfg->value("level", 0), t.level);
        ASSERT_TRUE(cfg->contains("stepList") && (*cfg)["stepList"].is_array());
        const json& steps = (*cfg)["stepList"];
        ASSERT_EQ(steps.size(), t.steps.size()) << "the tutorial shows exactly this many steps";
        const std::optional<MapData> data = MapData::Load(t.level);
        ASSERT_TRUE(data.has_value());
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const json& s = steps[i];
            ASSERT_TRUE(s.contains("guideText") && s["guideText"].is_string());
            EXPECT_FALSE(s["guideText"].get<std::string>().empty());
            EXPECT_EQ(s.value("step", 0), static_cast<int>(i) + 1);
            for (const char* key : {"showPoints", "swapPoints"}) ASSERT_TRUE(s.contains(key) && s[key].is_array());
            for (const char* key : {"maskPos", "maskRect"}) ASSERT_TRUE(s.contains(key) && s[key].is_object());
            const std::vector<Cell> show = Points(s["showPoints"]), swap = Points(s["swapPoints"]);
            for (const std::vector<Cell>* list : {&show, &swap})
                for (Cell p : *list) {
                    ASSERT_TRUE(p.r >= 0 && p.c >= 0 && p.r < data->width && p.c < data->height)
                        << "cell (" << p.r << ", " << p.c << ") is outside the " << data->width << " x "
                        << data->height << " board";
                    EXPECT_EQ(data->BoardCode(p.r, p.c), 0) << "cell (" << p.r << ", " << p.c << ") is no cell";
                }
            const bool tapCloses = s.value("isShowTap", false);
            switch (t.steps[i]) {
                case Step::Board:
                    EXPECT_FALSE(tapCloses) << "a board step is closed by the guided action";
                    EXPECT_TRUE(swap.size() == 1 || swap.size() == 2);
                    for (Cell p : swap)
                        EXPECT_NE(std::find(show.begin(), show.end(), p), show.end()) << "a guided cell in the dark";
                    break;
                case Step::Ui:
                case Step::Energy:
                    EXPECT_TRUE(tapCloses) << "nothing but a tap closes a screen step";
                    EXPECT_GT(s["maskRect"].value("x", 0), 0);
                    EXPECT_GT(s["maskRect"].value("y", 0), 0);
                    EXPECT_TRUE(swap.empty());
                    break;
                case Step::Booster:
                    EXPECT_FALSE(tapCloses) << "pressing the booster closes the step";
                    EXPECT_TRUE(swap.empty());
                    break;
            }
        }
    }
}

TEST_F(ShippedContent, EachGuidedActionIsValidOnTheBoardItIsShownOn) {
    for (const Tutorial& t : Tutorials()) {
        const auto boardStep = std::find(t.steps.begin(), t.steps.end(), Step::Board);
        if (boardStep == t.steps.end()) continue;
        const size_t first = static_cast<size_t>(boardStep - t.steps.begin());
        SCOPED_TRACE("tutorial of level " + std::to_string(t.level));
        const std::optional<json> cfg = Guide(t.level);
        ASSERT_TRUE(cfg.has_value());
        const std::vector<Cell> swap = Points((*cfg)["stepList"][first]["swapPoints"]);
        ASSERT_FALSE(swap.empty());
        for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            LevelBoard b(t.level, seed);
            ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
            GameControl& g = b.gc();
            if (swap.size() == 1) {
                // A guided tap: after a booster step it is where the booster goes, which must be a board cell;
                // the bomb booster takes only a plain colour piece.
                const Cell p = swap[0];
                EXPECT_EQ(g.ChessBoard_Arr[p.r][p.c], 0);
                if (t.slot == 2) {
                    EXPECT_TRUE(IsPlainColour(g, p)) << "the bomb booster needs a plain piece here";
                }
                continue;
            }
            ASSERT_EQ(swap.size(), 2u);
            ASSERT_TRUE(SwapAccepted(g, swap[0], swap[1])) << "the board refuses the guided swap";
            const int want = GuidedSwapMakes().at(t.level);
            if (want == 0) {
                EXPECT_NE(b.At(swap[0])->m_specialType, SpecialType::No_Clear);
                EXPECT_NE(b.At(swap[1])->m_specialType, SpecialType::No_Clear);
                continue;
            }
            const auto [sa, sb] = SwapStates(g, swap[0], swap[1]);
            EXPECT_TRUE(sa == want || sb == want) << "the swapped cells get states " << sa << " and " << sb
                                                  << ", the tutorial promises " << want;
        }
    }
}

TEST_F(ShippedContent, ASecondGuidedSwapFindsTheSpecialTheFirstOneMade) {
    for (const Tutorial& t : Tutorials()) {
        if (t.steps.size() != 2 || t.steps[0] != Step::Board || t.steps[1] != Step::Board) continue;
        SCOPED_TRACE("tutorial of level " + std::to_string(t.level));
        const std::optional<json> cfg = Guide(t.level);
        ASSERT_TRUE(cfg.has_value());
        const std::vector<Cell> one = Points((*cfg)["stepList"][0]["swapPoints"]);
        const std::vector<Cell> two = Points((*cfg)["stepList"][1]["swapPoints"]);
        ASSERT_EQ(one.size(), 2u);
        ASSERT_EQ(two.size(), 2u);
        for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            LevelBoard b(t.level, seed);
            ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
            GameControl& g = b.gc();
            g.ControlTouch = true;
            g.SwapCenter(b.At(one[0]), one[1].r, one[1].c);
            ASSERT_FALSE(g.ControlTouch) << "the first guided swap was refused";
            ASSERT_TRUE(b.RunUntilRest()) << "the first move never came to rest";
            for (const std::string& problem : CheckInvariants(g)) ADD_FAILURE() << problem;
            BaseBox* special = b.At(two[0]);
            ASSERT_NE(special, nullptr);
            EXPECT_NE(special->m_specialType, SpecialType::No_Clear)
                << "no special piece waits where the second step points";
            EXPECT_TRUE(SwapAccepted(g, two[0], two[1])) << "the board refuses the second guided swap";
        }
    }
}

}  // namespace
