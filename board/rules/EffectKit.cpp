#include "board/rules/EffectKit.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

void AutoDestroy::Start() {
    if (started_) return;
    started_ = true;
    // Owned by the effect itself: an effect removed early (the board cleared) takes its timer with it.
    if (time > 0)
        engine::Scheduler::Current().After(
            time, [this] { Destroy(); }, this);
    float end = 0;
    for (const auto& ch : Children())
        if (auto* s = dynamic_cast<fx::Spray*>(ch.get())) {
            sprays_.push_back(s);
            end = std::max(end, s->End());
        }
    Sample(0);
    if (end <= 0 || !fx::Shown()) return;
    // One tween plays every spray: a headless run only sees its start and its end, a window every frame.
    engine::DOTo([this] { return clock_; }, [this](float t) { Sample(t); }, end, end, this)
        .SetEase(engine::Ease::Linear);
}

void AutoDestroy::Sample(float t) {
    clock_ = t;
    for (fx::Spray* s : sprays_) s->SampleAt(t);
}

namespace fx {

namespace {
constexpr float kPi = 3.14159265358979f;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

engine::Vec2 OnCircle(float radius, float degrees) {
    const float a = degrees * kPi / 180.0f;
    return {radius * std::cos(a), radius * std::sin(a)};
}
}  // namespace

engine::Color PieceColor(int type) {
    // The fill colours of the six piece pictures.
    static const unsigned kHex[6] = {0xE8453C, 0xF9C22E, 0x4CBF56, 0x3C8DEB, 0x9C5DE0, 0xFF8A33};
    if (type < 1 || type > 6) return {1, 1, 1, 1};
    return engine::Color::Hex(kHex[type - 1]);
}

const std::vector<engine::Color>& Rainbow() {
    static const std::vector<engine::Color> all = {PieceColor(1), PieceColor(2), PieceColor(3),
                                                   PieceColor(4), PieceColor(5), PieceColor(6)};
    return all;
}

void PlayPieceAnimation(engine::Node* picture, std::string_view name) {
    if (!picture) return;
    engine::DOKill(picture);
    picture->SetPosition(0, 0);
    picture->SetScale(1.0f);
    // The loops call nothing back and only move what is seen: where nothing is drawn they are not made.
    if (!Shown()) return;
    const auto forever = [](engine::Tween t) {
        t.SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
    };
    if (name == "line_row") {
        picture->SetPosition(-3, 0);
        forever(engine::DOAnchorPosX(picture, 3, 0.45));
    } else if (name == "line_col") {
        picture->SetPosition(0, -3);
        forever(engine::DOAnchorPosY(picture, 3, 0.45));
    } else if (name == "color_idle") {
        forever(engine::DOScale(picture, 1.07f, 0.6));
    } else if (name == "color_share") {
        forever(engine::DOScale(picture, 1.12f, 0.15));
    }
}

engine::Picture* Spray::Emit(const std::string& key, engine::Color tint, engine::Vec2 from, engine::Vec2 to,
                             float s0, float s1, float a0, float a1, float rot0, float rot1) {
    if (!Shown()) return nullptr;
    auto* pic = Node::Add<engine::Picture>("", key);
    pic->SetNativeSize();
    parts_.push_back({pic, from, to, s0, s1, a0, a1, rot0, rot1, tint});
    // Each particle shows its first look at once, so a spray caught before it plays is already in place.
    const Particle& p = parts_.back();
    pic->SetPosition(p.from);
    pic->SetScale(p.s0);
    pic->SetRotation(p.rot0);
    engine::Color c = p.tint;
    c.a *= p.a0;
    pic->SetColor(c);
    return pic;
}

void Spray::Apply(float t) {
    t_ = t;
    const float tail = fadeTail > 0 && t > 1 - fadeTail ? (1 - t) / fadeTail : 1;
    for (const Particle& p : parts_) {
        p.pic->SetPosition(p.from + (p.to - p.from) * t);
        p.pic->SetScale(Lerp(p.s0, p.s1, t));
        p.pic->SetRotation(Lerp(p.rot0, p.rot1, t));
        engine::Color c = p.tint;
        c.a *= Lerp(p.a0, p.a1, t) * tail;
        p.pic->SetColor(c);
    }
}

void Spray::Play(double seconds, double delay, engine::Ease ease) {
    seconds_ = seconds;
    delay_ = delay;
    ease_ = ease;
    SampleAt(0);
}

void Spray::SampleAt(float t) {
    const bool started = t >= delay_;
    SetActive(started || delay_ <= 0);
    const double local = seconds_ > 0 ? (t - delay_) / seconds_ : 1;
    const float linear = static_cast<float>(std::clamp(local, 0.0, 1.0));
    Apply(engine::EaseValue(ease_, linear));
}

Spray* Burst(engine::Node* parent, const std::string& key, const std::vector<engine::Color>& tints, int count,
             float r0, float r1, float s0, float s1, double seconds, double delay, float phase, float spin) {
    if (!Shown()) return nullptr;
    auto* s = parent->Add<Spray>("burst");
    for (int i = 0; i < count; ++i) {
        const float deg = phase + 360.0f * static_cast<float>(i) / static_cast<float>(count);
        const engine::Color tint =
            tints.empty() ? engine::Color{} : tints[static_cast<size_t>(i) % tints.size()];
        // Alternate particles turn the other way, so a burst does not look like a wheel.
        const float turn = i % 2 == 0 ? spin : -spin;
        s->Emit(key, tint, OnCircle(r0, deg), OnCircle(r1, deg), s0, s1, 1, 0, deg, deg + turn);
    }
    s->Play(seconds, delay, engine::Ease::OutCubic);
    return s;
}

Spray* Gather(engine::Node* parent, const std::string& key, const std::vector<engine::Color>& tints,
              int count, float r0, float r1, float s0, float s1, double seconds, double delay, float phase) {
    if (!Shown()) return nullptr;
    auto* s = parent->Add<Spray>("gather");
    for (int i = 0; i < count; ++i) {
        const float deg = phase + 360.0f * static_cast<float>(i) / static_cast<float>(count);
        const engine::Color tint =
            tints.empty() ? engine::Color{} : tints[static_cast<size_t>(i) % tints.size()];
        s->Emit(key, tint, OnCircle(r0, deg), OnCircle(r1, deg + 90), s0, s1, 0.3f, 1, 0, 180);
    }
    // Drawn in and gone: whatever follows at the centre (a flash) takes over from them.
    s->fadeTail = 0.25f;
    s->Play(seconds, delay, engine::Ease::InQuad);
    return s;
}

Spray* Flash(engine::Node* parent, const std::string& key, engine::Color tint, float s0, float s1,
             double seconds, double delay, float a0) {
    if (!Shown()) return nullptr;
    auto* s = parent->Add<Spray>("flash");
    s->Emit(key, tint, {0, 0}, {0, 0}, s0, s1, a0, 0);
    s->Play(seconds, delay, engine::Ease::OutQuad);
    return s;
}

Spray* Rise(engine::Node* parent, const std::string& key, const std::vector<engine::Color>& tints, int count,
            float rise, float s0, float s1, double seconds, double delay) {
    if (!Shown()) return nullptr;
    auto* s = parent->Add<Spray>("rise");
    for (int i = 0; i < count; ++i) {
        // Spots spread over the cell on a fixed pattern: effects never draw from the game's random numbers.
        const float x = -24.0f + 48.0f * static_cast<float>((i * 3) % count) /
                                     static_cast<float>(count > 1 ? count - 1 : 1);
        const float y = -18.0f + 10.0f * static_cast<float>(i % 3);
        const engine::Color tint =
            tints.empty() ? engine::Color{} : tints[static_cast<size_t>(i) % tints.size()];
        s->Emit(key, tint, {x, y}, {x * 1.2f, y + rise * (0.7f + 0.15f * static_cast<float>(i % 3))}, s0, s1,
                0.9f, 0);
    }
    s->Play(seconds, delay, engine::Ease::OutSine);
    return s;
}

}  // namespace fx
