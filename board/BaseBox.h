#pragma once
// One piece on the board: a plain colour, a balloon, a special piece, or one of the piece-sized blockers that
// fall like pieces (bottle, jelly, diamond, grass bag, time bomb, duck, stone, jam). The piece knows its
// cell; the node's drawn position only shows it.
#include <array>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "engine/scene/Math.h"
#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

class BaseBox final : public engine::Node {
  public:
    BaseBox();
    ~BaseBox() override;
    // A new piece as the last child of `layer`: a spare piece of this thread when there is one (a destroyed
    // piece is kept as a spare once freed), else a newly made one; the same in every value either way.
    static BaseBox* Make(engine::Node* layer);
    // A renewed piece is a new one in every field, with its picture as its only child.
    void Renew(std::string_view name) override;

    static const std::array<std::string, 6> boxSps;  // picture keys of the six colours, index type - 1

    // ---- fields (Fresh() sets each one after the picture to its value here) ----
    engine::Picture* m_texture = nullptr;  // the piece's picture
    engine::Picture* m_rubber = nullptr;   // the coat (ice, rubber or bubble); made with the first one
    int m_type = 0;            // 1..6 colour, 7 balloon, 8 no colour, -1 special; bomb colour; stone variant
    int m_row = 0;             // r of the cell the piece belongs to
    int m_col = 0;             // c of that cell
    int m_kind = 0;            // piece kind 0..8
    int m_level = 0;           // layers left; a time bomb's countdown
    int rubberLv = 0;          // rubber layers, 0 = none
    int iceLv = 0;             // ice layers, 0 = none
    bool m_isBubble = false;   // wears a bubble coat
    bool m_bContract = false;  // being drawn into a forming special; no longer matches
    SpecialType m_specialType = SpecialType::No_Clear;  // special kind
    bool m_moving = false;  // a fall was started, not stopped and not yet seen over; see IsMoving()
    bool m_aim = false;                      // an effect is flying towards it; it does not fall meanwhile
    std::vector<engine::Vec2> arrayOfPoint;  // pending fall steps in cells, appended by gravity
    engine::TweenSequence m_moveTween;       // the running fall animation (an ended handle when none)
    bool m_canRecover = false;               // the type came from the colour bag and goes back when destroyed
    engine::Picture* festivalObj = nullptr;  // festival badge, made when first shown
    bool isFestival = false;                 // the festival badge is shown
    engine::Picture* numTxt = nullptr;       // number badge of a time bomb
    std::string m_animation;                 // named animation playing on the piece (idle loop or a one-shot)

    // Whether the piece is in its fall (it does not match meanwhile): from Move() to its arrival, at the
    // place among the calls due then that a timer set by Move() would take; a stopped fall never arrives.
    bool IsMoving() const { return m_moving && !(m_fallClock && m_fallClock->Passed(m_arrival)); }
    // IsMoving for the cascade scan, which asks every piece after every refill: a fall it finds over clears
    // m_moving, so later asks of the landed piece read one byte instead of its clock (a passed mark stays
    // passed while the clock runs on).
    bool SettleMoving() {
        if (m_moving && m_fallClock && m_fallClock->Passed(m_arrival)) m_moving = false;
        return m_moving;
    }
    // The coat picture, made on first use.
    engine::Picture* Rubber();

    // ---- initialisers (each sets m_row, m_col where it takes them) ----
    // A piece drawn from the colour bag.
    void InitRandom(int r, int c);
    // A piece of type t; a special kind 1..5 on a colour 1..6 makes it special. (-1, Fly_Clear): colourless
    // flier.
    void InitType(int r, int c, int t, int spType);
    // A balloon.
    void InitQiu(int r, int c);
    // Shows the bottle picture (the caller sets type 8).
    void InitPingZi();
    // A diamond.
    void InitSoup(int r, int c);
    // A duck; `tt` is unused by the piece itself (the caller counts ducks).
    void InitDuck(int r, int c, int tt = 0);
    // A jelly of `lv` layers.
    void InitJelly(int r, int c, int lv);
    // A grass bag of `lv` layers.
    void InitGrassBag(int r, int c, int lv);
    // A time bomb counted down by colour `type`, starting at 9.
    void InitTimeBomb(int r, int c, int type);
    // A stone (type 1) or grass stone (type 2) of `lv` layers.
    void InitStone(int r, int c, int type, int lv);
    // A jam of `lv` layers.
    void InitGuojiang(int r, int c, int lv);

    // ---- level pictures after a hit ----
    void SetJelly();           // jelly picture of m_level
    void SetBagLevel();        // grass bag picture of m_level
    void SetStone();           // stone picture of m_level
    void SettGuojiangLevel();  // jam picture of m_level
    void SetTimeBomb();        // time bomb badge of m_level

    // ---- specials and coats ----
    // Turns the piece into a special of that kind (type becomes -1).
    void SetSpecial(SpecialType spType);
    void SetSpecial(int spType) { SetSpecial(static_cast<SpecialType>(spType)); }
    // Ice coat of lv layers; lv <= 0 hides the coat.
    void SetIce(int lv);
    // Rubber coat of lv layers; lv <= 0 hides the coat.
    void SetRubber(int lv);
    // Bubble coat.
    void SetBubble();
    // A colour-clear effect has reached the piece: glowing picture.
    void ColorShare();
    // Shows or hides the festival badge.
    void SetFestivalImage(bool flag);

    // ---- fall ----
    // Plays the pending fall and returns the seconds until the piece has arrived (0 with no steps: gravity
    // asks every piece, and most have none).
    float Move() { return arrayOfPoint.empty() ? 0 : PlayFall(); }
    // Move() for a caller playing many falls at once, which asks fx::Shown() once for all: `shown` is its
    // answer.
    float Move(bool shown) { return arrayOfPoint.empty() ? 0 : PlayFall(shown); }
    // Stops the running fall.
    void StopMove() {
        m_falling = false;
        // An empty handle has nothing to kill; a fall where nothing is drawn never makes one.
        if (m_moveTween.Id() != 0) {
            m_moveTween.Kill();
            m_moveTween = {};
        }
        m_arrival = {};
    }

    // Whether the piece can take part in lines and squares at all (kinds 0 and 1, types 1..7).
    bool CanMatchKind() const { return m_type >= 1 && m_type <= 7 && (m_kind == 0 || m_kind == 1); }

    // A destroyed piece whose type came from the bag returns it there.
    void OnDestroy() override;

  protected:
    // A freed piece becomes a spare instead of being deleted.
    void Release(std::unique_ptr<engine::Node> self) override;
    // A freed piece waits in its layer until the next Make sweeps every waiting piece out at once.
    bool WaitsInParent() override;

  private:
    // Sets every field to what a new piece has, and its one child, the picture, to its first size: the
    // constructor and a renewed spare both end here.
    void Fresh();
    // Renew after the node's own values: the children and then every field.
    void RenewParts();
    void ShowPicture(const std::string& key, bool nativeSize);
    // Move() with at least one step.
    float PlayFall();
    // PlayFall with tweens where `shown`, timed only otherwise.
    float PlayFall(bool shown);
    // The drawn part of PlayFall, from `pos` with the piece `hidden` until its first step. Kept out of line:
    // its tweens would otherwise make every undrawn fall save and set up what only they use.
    [[gnu::noinline]] float PlayDrawnFall(bool hidden, engine::Vec2 pos);
    // Sets the arrival R seconds on and drops the played path; R as the fall time.
    [[gnu::always_inline]] float Arrive(double R);
    engine::Scheduler::Mark m_arrival;               // where the running fall arrives (never, once stopped)
    const engine::Scheduler* m_fallClock = nullptr;  // the scheduler the fall runs on
    engine::Vec2 m_landPos;             // where the running fall ends
    bool m_falling = false;             // a fall (or its landing bounce) is still playing
};
