#pragma once
// Boosters: the four slots of the booster bar (hammer, cross, bomb, windmill) with their counts from the
// wallet, the pre-level boosters and win-streak gifts placed when the level starts, the video booster's fly
// piece, and the random choice of plain pieces that these (and some blockers and the revives) turn into
// specials. One per board, owned by GameControl.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardTypes.h"

namespace engine {
class Button;
class Label;
class Picture;
}  // namespace engine
class GameControl;
class BaseBox;
class VideoTool;

// The booster purchase popup's side of the hand-over: the class registered under "Prefabs/PropLayer" takes
// the wallet element to sell (0 to 6) and what to run once the player bought it.
class ToolPurchaseHandOver {
  public:
    virtual ~ToolPurchaseHandOver() = default;
    // Sets the wallet element on sale and the purchase callback.
    virtual void InitTool(int index, std::function<void()> action) = 0;
};

class GameTool {
  public:
    // Reads the board's level and sets up the bar.
    explicit GameTool(GameControl* control);
    ~GameTool();
    GameTool(const GameTool&) = delete;
    GameTool& operator=(const GameTool&) = delete;

    // Slot of each booster in the bar, in `m_toolIndex` and in UseTool.
    static constexpr int kHammer = 0, kCross = 1, kBomb = 2, kWindmill = 3;
    // The level from which each slot can be used.
    static constexpr std::array<int, 4> kUnlockLevel{12, 24, 27, 32};
    // Slot i counts wallet element i + kWalletOffset (the bar's boosters come after the three pre-level
    // ones).
    static constexpr int kWalletOffset = 3;
    // Up to these levels each pre-level booster (bomb, rocket, colour) costs nothing.
    static constexpr std::array<int, 3> kFreeBringUpTo{14, 18, 22};

    GameControl* gameControl;                    // the board this helper works on
    std::array<int, 4> toolNums{};               // counts of the four slots, copied from the wallet
    std::array<engine::Button*, 4> toolBtns{};   // the slot buttons of the bar
    std::array<engine::Picture*, 4> toolIcon{};  // each slot's "icon"
    std::array<engine::Picture*, 4> toolAdd{};   // each slot's count badge "numBg"
    std::array<engine::Label*, 4> toolText{};    // each slot's count "Text"
    int gameLevel = 1;                           // the level being played when the board started
    std::unique_ptr<VideoTool> videoTool;        // the video booster's behaviour (the board's m_videoTool)

    // Finds the slots, copies the counts and shows each slot locked, with its count, or with the buy badge.
    void InitTool();
    // Spends one booster of slot i (nothing during a tutorial step).
    void UseTool(int i);
    // Copies the counts again after a purchase or a reward and shows them.
    void BuyCallBack();
    // Places the win-streak gifts, the pre-level boosters and the free gift as specials at their times, then
    // switches the player's input on.
    void InitBringBoost();
    // The video booster's reward: one plain piece becomes a fly piece.
    void VideoGetColor();

    // The plain pieces that can be given a special: movable, kind 0, a colour, no special, cell at rest.
    std::vector<BaseBox*> InitBoxList() const;
    // The same without pieces in a bubble coat.
    std::vector<BaseBox*> InitNotBubbleBoxList() const;
    // Removes and returns a random element of the list; nullptr for an empty list.
    BaseBox* GetBoxByList(std::vector<BaseBox*>& list) const;

    // The wallet's booster count of element k (0..6), or the board's own copy on a board without the shell.
    int WalletCount(int k) const;

  private:
    int& WalletSlot(int k);
    void FindSlots();
    void ShowCount(int i);
    // Turns `box` into `type` after `delay` seconds with the transfer effect, if it is still a plain piece
    // then.
    void GiftAt(BaseBox* box, SpecialType type, double delay);
    void ShowStreakTip();
    std::array<int, 7> m_localTools{3, 3, 3, 3, 3, 3, 3};  // counts of a board that runs without the shell
    std::array<std::weak_ptr<const bool>, 4> m_btnAlive;   // whether each slot button still exists
};
