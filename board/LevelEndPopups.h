#pragma once
// What the level end hands to the popups it opens. Each popup's class implements its interface here, so the
// board can give it its callbacks and numbers without depending on the popup's own code. A popup that does
// not exist yet is simply not registered: the level end then goes on without it when it is an offer on the
// way (the revive pack, the gold reserve), and otherwise logs what it would have handed over and leaves for
// the title.
#include <functional>

// Where the level end opens its popups.
namespace LevelEndPopups {
inline constexpr const char* kFuhuoLayer = "Prefabs/FuhuoLayer";            // the revive offer
inline constexpr const char* kFuhuoPack = "PackSell/FuhuoPack";             // the revive pack, once per level
inline constexpr const char* kReserveTarget = "GoldReserve/ReserveTarget";  // the gold reserve before the win
inline constexpr const char* kWinLayer = "Prefabs/WinLayer";                // the win popup
inline constexpr const char* kLoseLayer = "Prefabs/LoseLayer";              // the lose popup (no hand-over)
}  // namespace LevelEndPopups

// The revive offer: calls exactly one of the three callbacks and destroys itself.
class FuhuoLayerHandOver {
  public:
    virtual ~FuhuoLayerHandOver() = default;
    // The revive bought with diamonds (or the gold pass), the revive by video, the offer declined.
    virtual void Init(std::function<void()> callBack, std::function<void()> videoCallBack,
                      std::function<void()> closeCallBack) = 0;
    // Paid revives so far (price and reward picture) and video revives so far (one per level).
    virtual void SetFuhuoNum(int fuhuoNum, int videoNum) = 0;
    // Festival pieces the player would lose by declining.
    virtual void SetBearNum(int num) = 0;
};

// The revive pack: taking it revives as a paid revive, closing it declines.
class FuhuoPackHandOver {
  public:
    virtual ~FuhuoPackHandOver() = default;
    virtual void Init(std::function<void()> callBack, std::function<void()> closeCallBack) = 0;
};

// The gold reserve shown before the win popup; it runs `action` when it closes.
class ReserveTargetHandOver {
  public:
    virtual ~ReserveTargetHandOver() = default;
    std::function<void()> action;  // opens the win popup
};

// The win popup: pays the coins, counts the streak and the pass, saves, and returns home.
class WinLayerHandOver {
  public:
    virtual ~WinLayerHandOver() = default;
    // The coins won in the level.
    virtual void SetCoinNum(int num) = 0;
    // Festival pieces brought home.
    virtual void SetBearNum(int num) = 0;
};
