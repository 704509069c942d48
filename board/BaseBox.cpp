#include "board/BaseBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/GameControl.h"
#include "board/rules/EffectKit.h"
#include "engine/scene/Spares.h"

namespace {
constexpr float kCell = 80;

// Colour picture of a type 1..6 on the default template; the glowing variant appends "_1".
std::string ColourKey(int t) {
    return "m3game/box/box" + std::to_string(t);
}

const char* SpecialPicture(SpecialType t) {
    switch (t) {
        case SpecialType::Row_Clear:
            return "m3game/box/box_row";
        case SpecialType::Col_Clear:
            return "m3game/box/box_col";
        case SpecialType::Area_Clear:
            return "m3game/box/box_bomb";
        case SpecialType::Color_Clear:
            return "m3game/box/box_color";
        case SpecialType::Fly_Clear:
            return "m3game/box/box_fly";
        default:
            return "";
    }
}

const char* SpecialIdle(SpecialType t) {
    switch (t) {
        case SpecialType::Row_Clear:
            return "line_row";
        case SpecialType::Col_Clear:
            return "line_col";
        case SpecialType::Area_Clear:
        case SpecialType::Color_Clear:
        case SpecialType::Fly_Clear:
            return "color_idle";
        default:
            return "";
    }
}
// Spare pieces of this thread: destroyed pieces, renewed, waiting for the next Make. There are never more
// than the most pieces alive at once (a level's end gives a whole board back).
thread_local engine::Spares<BaseBox> t_spares;
// Freed pieces still among their layer's children, for the next Make to sweep out. A piece freed with its
// board after the thread's list is gone (at exit) has nothing to leave.
thread_local bool t_waitingGone = false;
struct WaitingList {
    std::vector<BaseBox*> pieces;
    std::vector<BaseBox*> sweeping;  // the list a Make is sweeping, kept for its buffer
    ~WaitingList() { t_waitingGone = true; }
};
thread_local WaitingList t_waiting;

void StopWaiting(BaseBox* box) {
    if (t_waitingGone) return;
    auto& list = t_waiting.pieces;
    auto it = std::find(list.begin(), list.end(), box);
    if (it != list.end()) list.erase(it);
}
}  // namespace

// Every piece of every refill shares the same six keys.
const std::array<std::string, 6> BaseBox::boxSps = {ColourKey(1), ColourKey(2), ColourKey(3),
                                                    ColourKey(4), ColourKey(5), ColourKey(6)};

BaseBox::BaseBox() : engine::Node("BaseBox") {
    m_texture = Add<engine::Picture>("texture");
    Fresh();
}

BaseBox::~BaseBox() {
    if (IsWaiting()) StopWaiting(this);
}

BaseBox* BaseBox::Make(engine::Node* layer) {
    if (!t_waiting.pieces.empty()) {
        // One sweep of a layer takes out every piece waiting in it: a piece an earlier sweep took (now a
        // spare, never deleted) waits no more.
        std::vector<BaseBox*>& sweeping = t_waiting.sweeping;
        sweeping.swap(t_waiting.pieces);
        for (BaseBox* box : sweeping)
            if (box->IsWaiting() && box->Parent()) box->Parent()->ReleaseWaitingChildren();
        sweeping.clear();
    }
    return t_spares.Take(layer);
}

bool BaseBox::WaitsInParent() {
    t_waiting.pieces.push_back(this);
    return true;
}

void BaseBox::Release(std::unique_ptr<engine::Node> self) {
    // A sweep has taken the whole list already (the common way a waiting piece is freed).
    if (IsWaiting() && !t_waitingGone && !t_waiting.pieces.empty()) StopWaiting(this);
    if (!self) return;
    // The name as a literal, so it is compared in place.
    RenewNode("BaseBox");
    RenewParts();
    t_spares.Keep(std::move(self));
}

void BaseBox::Renew(std::string_view name) {
    RenewNode(name);
    RenewParts();
}

void BaseBox::RenewParts() {
    // The coat, badges and anything else added are made again when the renewed piece needs them.
    m_texture = engine::KeepOnlyPicture(*this, m_texture, "texture");
    Fresh();
}

void BaseBox::Fresh() {
    SetSize(kCell, kCell);
    m_texture->SetSize(68, 68);
    m_rubber = nullptr;
    m_type = 0;
    m_row = 0;
    m_col = 0;
    m_kind = 0;
    m_level = 0;
    rubberLv = 0;
    iceLv = 0;
    m_isBubble = false;
    m_bContract = false;
    m_specialType = SpecialType::No_Clear;
    m_moving = false;
    m_aim = false;
    arrayOfPoint.clear();
    m_moveTween = {};
    m_canRecover = false;
    festivalObj = nullptr;
    isFestival = false;
    numTxt = nullptr;
    m_animation.clear();
    m_arrival = {};
    m_fallClock = nullptr;
    m_landPos = {};
    m_falling = false;
}

engine::Picture* BaseBox::Rubber() {
    if (!m_rubber) {
        // Made with the first coat (most pieces never wear one), just over the piece's picture.
        m_rubber = Add<engine::Picture>("rubber");
        m_rubber->SetSize(kCell, kCell);
        m_rubber->SetSiblingIndex(m_texture->SiblingIndex() + 1);
    }
    return m_rubber;
}

void BaseBox::ShowPicture(const std::string& key, bool nativeSize) {
    m_texture->SetKey(key);
    if (nativeSize) m_texture->SetNativeSize();
}

void BaseBox::InitRandom(int r, int c) {
    m_row = r;
    m_col = c;
    m_canRecover = true;
    GameControl* gc = GameControl::gameControl;
    m_type = gc ? gc->GetBoxType() : 1;
    if (m_type == 7) {
        InitQiu(r, c);
    } else if (m_type > 7) {
        InitPingZi();
    } else if (m_type >= 1 && fx::Shown()) {
        // The colour's picture only shows the type; where nothing is drawn no one looks at it.
        ShowPicture(boxSps[m_type - 1], false);
    }
}

void BaseBox::InitType(int r, int c, int t, int spType) {
    m_row = r;
    m_col = c;
    m_type = t;
    if (t == -1 && spType == static_cast<int>(SpecialType::Fly_Clear)) {
        // No colour fitted this cell while planning: a colourless flier instead.
        SetSpecial(SpecialType::Fly_Clear);
        return;
    }
    if (t == 8) {
        InitPingZi();
    } else if (t == 7) {
        InitQiu(r, c);
    } else if (t >= 1 && t <= 6) {
        // As with a refill's piece, the colour's picture only shows the type.
        if (fx::Shown()) ShowPicture(boxSps[t - 1], false);
        if (spType > 0 && spType <= 5) SetSpecial(static_cast<SpecialType>(spType));
    }
}

void BaseBox::InitQiu(int r, int c) {
    m_row = r;
    m_col = c;
    m_type = 7;
    m_kind = 1;
    ShowPicture("m3game/box/box_qiu", true);
}

void BaseBox::InitPingZi() {
    ShowPicture("m3game/box/box_pingzi", true);
}

void BaseBox::InitSoup(int r, int c) {
    m_row = r;
    m_col = c;
    m_type = 8;
    m_kind = 3;
    ShowPicture("m3game/box/DIAMOND", true);
}

void BaseBox::InitDuck(int r, int c, int) {
    m_row = r;
    m_col = c;
    m_type = 8;
    m_kind = 6;
    ShowPicture("m3game/box/wa", true);
}

void BaseBox::InitJelly(int r, int c, int lv) {
    m_row = r;
    m_col = c;
    m_type = 8;
    m_kind = 2;
    m_level = lv;
    ShowPicture("m3game/box/fens" + std::to_string(lv), true);
}

void BaseBox::InitGrassBag(int r, int c, int lv) {
    m_row = r;
    m_col = c;
    m_type = 8;
    m_kind = 4;
    m_level = lv;
    ShowPicture("m3game/box/JAM_BAG" + std::to_string(lv), true);
}

void BaseBox::InitTimeBomb(int r, int c, int type) {
    m_row = r;
    m_col = c;
    m_type = type;
    m_kind = 5;
    m_level = 9;
    if (GameControl* gc = GameControl::gameControl) gc->m_hasTimeBombs = true;
    ShowPicture("m3game/box/bomb_" + std::to_string(type), true);
    if (!numTxt) numTxt = Add<engine::Picture>("num");
    numTxt->SetKey("m3game/num/9");
    numTxt->SetNativeSize();
    numTxt->SetPosition(0, 0);
    numTxt->SetActive(true);
}

void BaseBox::InitStone(int r, int c, int type, int lv) {
    m_row = r;
    m_col = c;
    m_type = type;
    m_kind = 7;
    m_level = lv;
    SetStone();
}

void BaseBox::InitGuojiang(int r, int c, int lv) {
    m_row = r;
    m_col = c;
    m_type = 8;
    m_kind = 8;
    m_level = lv;
    ShowPicture("m3game/box/guojiang" + std::to_string(lv), true);
}

void BaseBox::SetJelly() {
    if (m_level > 0) ShowPicture("m3game/box/fens" + std::to_string(m_level), true);
}

void BaseBox::SetBagLevel() {
    if (m_level > 0) ShowPicture("m3game/box/JAM_BAG" + std::to_string(m_level), true);
}

void BaseBox::SetStone() {
    if (m_level <= 0) return;
    const char* base = m_type == 2 ? "m3game/box/caom" : "m3game/box/stone";
    ShowPicture(base + std::to_string(m_level), true);
}

void BaseBox::SettGuojiangLevel() {
    if (m_level > 0) ShowPicture("m3game/box/guojiang" + std::to_string(m_level), true);
}

void BaseBox::SetTimeBomb() {
    if (m_level <= 0 || !numTxt) return;
    numTxt->SetKey("m3game/num/" + std::to_string(m_level));
    numTxt->SetNativeSize();
    numTxt->SetScale(1.2f);
}

void BaseBox::SetSpecial(SpecialType spType) {
    SetFestivalImage(false);
    m_specialType = spType;
    m_type = -1;
    // As a colour's, the special's picture only shows it.
    if (fx::Shown()) ShowPicture(SpecialPicture(spType), false);
    m_animation = SpecialIdle(spType);
    fx::PlayPieceAnimation(m_texture, m_animation);
}

void BaseBox::SetIce(int lv) {
    if (lv <= 0) {
        if (m_rubber) m_rubber->SetActive(false);
        return;
    }
    iceLv = lv;
    // The coat's picture only shows the level: where nothing is drawn it is not made.
    if (!fx::Shown()) return;
    Rubber()->SetKey("m3game/box/obj_ice_" + std::to_string(lv));
    m_rubber->SetActive(true);
}

void BaseBox::SetRubber(int lv) {
    if (lv <= 0) {
        if (m_rubber) m_rubber->SetActive(false);
        return;
    }
    rubberLv = lv;
    if (!fx::Shown()) return;
    Rubber()->SetKey("m3game/box/ICE" + std::to_string(lv));
    m_rubber->SetActive(true);
}

void BaseBox::SetBubble() {
    m_isBubble = true;
    if (!fx::Shown()) return;
    Rubber()->SetKey("m3game/box/bubble1");
    m_rubber->SetActive(true);
}

void BaseBox::ColorShare() {
    m_animation = "color_share";
    fx::PlayPieceAnimation(m_texture, m_animation);
    if (m_type >= 1 && m_type <= 6) ShowPicture("m3game/box/box" + std::to_string(m_type) + "_1", false);
}

void BaseBox::SetFestivalImage(bool flag) {
    isFestival = flag;
    if (flag && !festivalObj) {
        // Made when first shown, over the picture and any coat.
        festivalObj = Add<engine::Picture>("festival", "m3game/box/festival");
        festivalObj->SetSiblingIndex((m_rubber ? m_rubber : m_texture)->SiblingIndex() + 1);
    }
    if (festivalObj) festivalObj->SetActive(flag);
}

namespace {

// Walks a fall's steps (in cells) from `pos` once, for its times and places, and returns the arrival time;
// `pos` ends at the landing place. `path` hears of each part as it is reached: Show(at) at the first step that
// is not a wait, Move(start, to, secs) and Fade(start, alpha, secs) for each stretch, Jump(at, to) where a
// portal takes the piece across. Drawn and undrawn falls walk the same sums, so they land alike.
template <class Path>
[[gnu::always_inline]] inline double WalkFall(const std::vector<engine::Vec2>& steps, engine::Vec2& pos,
                                              Path& path) {
    double D = 0, T = 0.1, s = 0.1, R = 0;
    bool shown = false;
    // The straight cells gathered so far, as one stretch.
    auto flush = [&](double fade) {
        if (D <= 0) return;
        pos = pos + engine::Vec2(0, static_cast<float>(-D * kCell));
        path.Move(R, pos, T);
        path.Fade(R, 1, fade);
        R += T;
        T = 0;
        D = 0;
    };
    auto show = [&] {
        if (shown) return;
        shown = true;
        path.Show(R);
    };
    for (const engine::Vec2& step : steps) {
        const double dx = step.x, dy = step.y;
        if (dx == 0 && dy < 0) {
            show();
            // Each further cell of a straight fall is quicker than the one before.
            D += std::abs(dy);
            T += s * std::abs(dy);
            s *= 0.9;
            continue;
        }
        if (dx == 0 && dy == 0) {
            R += 0.12;  // a wait for the cell below to clear
            continue;
        }
        show();
        flush(0.1);
        if (std::abs(dx) <= 1 && dy == -1) {
            pos = pos + engine::Vec2(static_cast<float>(dx * kCell), -kCell);
            path.Move(R, pos, 0.13);
            R += 0.13;
            s = 0.1;
        } else {
            // Through a portal: sink into the entrance, reappear above the exit and drop into it.
            const engine::Vec2 sunk = pos + engine::Vec2(0, -kCell);
            path.Move(R, sunk, s);
            path.Fade(R, 0, s);
            const engine::Vec2 above =
                sunk + engine::Vec2(static_cast<float>(dx * kCell), static_cast<float>((dy + 2) * kCell));
            path.Jump(R + s, above);
            pos = above + engine::Vec2(0, -kCell);
            path.Move(R + s, pos, s);
            path.Fade(R + s, 1, s);
            R += 2 * s;
        }
    }
    flush(0.08);
    return R;
}

}  // namespace

inline float BaseBox::Arrive(double R) {
    // The arrival is a place on the scheduler, R seconds on: the refill waits exactly that long for it. (The
    // landing sound "m_drop" will be a call of its own there once the audio manager exists.)
    engine::Scheduler& clock = engine::Scheduler::Current();
    m_fallClock = &clock;
    m_arrival = clock.MarkAfter(R);
    arrayOfPoint.clear();
    return static_cast<float>(R);
}

float BaseBox::PlayFall() {
    return PlayFall(fx::Shown());
}

float BaseBox::PlayFall(bool shown) {
    // A new path starts from the cell the last one was heading for, even when its bounce is still playing.
    const bool wasFalling = m_falling;
    StopMove();
    if (wasFalling) SetPosition(m_landPos);
    m_moving = true;
    const bool hidden = !ActiveSelf();
    engine::Vec2 pos = Position();

    // Where nothing is drawn (the simulator) the path is only timed: the arrival is all the rules see, and
    // the piece goes straight to its landing place.
    if (!shown) {
        struct Timed {
            BaseBox* box;
            bool hidden;
            void Show(double) {
                if (hidden) box->SetActive(true);
            }
            void Move(double, engine::Vec2, double) {}
            void Fade(double, float, double) {}
            void Jump(double, engine::Vec2) {}
        } timed{this, hidden};
        const double R = WalkFall(arrayOfPoint, pos, timed);
        SetPosition(pos);
        SetGroupAlpha(1);
        return Arrive(R);
    }
    return PlayDrawnFall(hidden, pos);
}

float BaseBox::PlayDrawnFall(bool hidden, engine::Vec2 pos) {
    engine::TweenSequence seq = engine::Sequence(this);
    struct Drawn {
        BaseBox* box;
        engine::TweenSequence& seq;
        bool hidden;
        void Show(double at) {
            if (hidden) seq.InsertCallback(at, [b = box] { b->SetActive(true); });
        }
        void Move(double start, engine::Vec2 to, double secs) {
            seq.Insert(start, engine::DOAnchorPos(box, to, secs).SetEase(engine::Ease::InSine));
        }
        void Fade(double start, float alpha, double secs) {
            seq.Insert(start, engine::DOGroupFade(box, alpha, secs).SetEase(engine::Ease::InSine));
        }
        void Jump(double at, engine::Vec2 to) {
            seq.InsertCallback(at, [b = box, to] { b->SetPosition(to); });
        }
    } drawn{this, seq, hidden};
    const double R = WalkFall(arrayOfPoint, pos, drawn);

    // Landing bounce after the arrival; it is not part of the fall time.
    drawn.Move(R, pos + engine::Vec2(0, -4), 0.1);
    drawn.Move(R + 0.1, pos + engine::Vec2(0, 2), 0.1);
    drawn.Move(R + 0.2, pos, 0.1);
    seq.AppendCallback([this] { m_falling = false; });
    m_moveTween = seq;
    m_landPos = pos;
    m_falling = true;
    return Arrive(R);
}

void BaseBox::OnDestroy() {
    StopMove();
    if (m_canRecover && GameControl::gameControl) GameControl::gameControl->RecoverBoxType(m_type);
}
