#pragma once
// The pieces the board's effects are made of: an effect node that removes itself after its lifetime, and
// sprays of a few small pictures (the white particles of m3game/fx, tinted) that one tween plays together.
//
// Effects are presentation only: they read the grid never and change it never. A headless run has no frames,
// so a spray jumps from its first look to its last, but every lifetime is still a timer of virtual time, and
// a level that plays the same way also removes its effects at the same moments.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Math.h"
#include "engine/scene/Node.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {
class Picture;
}

namespace fx {
class Spray;
}

// A transient effect of the board: a few pictures under one node that destroys itself `time` seconds after
// Start() (never by itself while `time` <= 0; such an effect is removed by whoever made it). Its sprays play
// from Start() on, all driven by one tween of the effect's own, so an effect costs the scheduler the same
// handful of events however many sprays it has.
class AutoDestroy : public engine::Node {
  public:
    explicit AutoDestroy(std::string name = "", float lifetime = -1)
        : engine::Node(std::move(name)), time(lifetime) {}

    float time = -1;        // seconds from Start() to the effect's removal; -1 keeps it until removed
    std::string animation;  // the named animation the effect plays ("doubleColor"), empty for its only one

    // Starts the lifetime and the sprays made so far (once; later calls change nothing).
    void Start();
    // Whether Start() ran.
    bool Started() const { return started_; }

  private:
    // Shows every spray as it is `t` seconds after the start.
    void Sample(float t);
    bool started_ = false;
    float clock_ = 0;                 // seconds since the start, as last shown
    std::vector<fx::Spray*> sprays_;  // the sprays the driver plays
};

namespace fx {

// Whether the board is seen at all. The simulator draws nothing and plays only the tweens' callbacks, so
// there sprays make no particles and nothing plays them: an effect is just its node and its lifetime.
// Inline: the simulator asks it of every fall and every cleared piece.
inline bool Shown() { return !engine::Tweens::CallbacksOnly(); }

// Colour of the piece colours 1..6 (white for anything else), for tinting white particles.
engine::Color PieceColor(int type);

// Every colour of the six pieces, in type order (rainbow effects).
const std::vector<engine::Color>& Rainbow();

// Plays a piece's named animation on its picture, replacing the one before: "line_row" and "line_col" sway
// the rocket along its line, "color_idle" breathes, "color_share" throbs; any other name leaves the picture
// still. The loops never end by themselves and schedule nothing while they play.
void PlayPieceAnimation(engine::Node* picture, std::string_view name);

// A handful of pictures that move, scale, turn and fade together, played by the effect it belongs to.
class Spray : public engine::Node {
  public:
    explicit Spray(std::string name = "spray") : engine::Node(std::move(name)) {}

    // One particle: a picture of `key` tinted `tint`, from `from` to `to` (local units), scale s0 to s1,
    // alpha a0 to a1, rotation rot0 to rot1 degrees. Where nothing is Shown() there is none (nullptr).
    engine::Picture* Emit(const std::string& key, engine::Color tint, engine::Vec2 from, engine::Vec2 to,
                          float s0, float s1, float a0 = 1, float a1 = 0, float rot0 = 0, float rot1 = 0);
    // Plays the spray over `seconds`, `delay` seconds after its effect starts (hidden until then).
    void Play(double seconds, double delay = 0, engine::Ease ease = engine::Ease::OutQuad);
    // Shows the spray as it is `t` seconds after its effect started.
    void SampleAt(float t);
    // When the spray has finished, in seconds after its effect started.
    float End() const { return static_cast<float>(delay_ + seconds_); }
    // Sets every particle to its look at progress t (0 start, 1 end).
    void Apply(float t);
    // The last part of the spray (0..1 of its time) over which every particle fades out whatever its own
    // alpha says; 0 leaves the particles' alphas alone.
    float fadeTail = 0;

  private:
    struct Particle {
        engine::Picture* pic;
        engine::Vec2 from, to;
        float s0, s1, a0, a1, rot0, rot1;
        engine::Color tint;
    };
    std::vector<Particle> parts_;
    float t_ = 0;
    double seconds_ = 0, delay_ = 0;
    engine::Ease ease_ = engine::Ease::OutQuad;
};

// Each of these returns nullptr where nothing is Shown().
// `count` particles thrown out from the centre, evenly round (turned by `phase` degrees), from radius r0 to
// r1, scale s0 to s1, fading out; each turns `spin` degrees on the way. `tints` cycle over the particles.
Spray* Burst(engine::Node* parent, const std::string& key, const std::vector<engine::Color>& tints, int count,
             float r0, float r1, float s0, float s1, double seconds, double delay = 0, float phase = 0,
             float spin = 0);
// The same, the other way: particles drawn in from radius r0 to r1 < r0, fading in.
Spray* Gather(engine::Node* parent, const std::string& key, const std::vector<engine::Color>& tints,
              int count, float r0, float r1, float s0, float s1, double seconds, double delay = 0,
              float phase = 0);
// One picture at the centre that grows from s0 to s1 while fading from a0 to 0.
Spray* Flash(engine::Node* parent, const std::string& key, engine::Color tint, float s0, float s1,
             double seconds, double delay = 0, float a0 = 1);
// `count` particles rising from spots spread over a cell and drifting up by `rise` units, fading.
Spray* Rise(engine::Node* parent, const std::string& key, const std::vector<engine::Color>& tints, int count,
            float rise, float s0, float s1, double seconds, double delay = 0);

}  // namespace fx
