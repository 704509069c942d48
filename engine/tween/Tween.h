#pragma once
// Tweens: node properties animated over virtual time, and sequences of them.
//
// A tween lives on the scheduler of the thread that made it. Its start and end are scheduler events: the start
// reads the "from" value (after any delay, so a tween queued behind another starts where that one ended), the end
// sets the final value exactly and then runs OnComplete. Values in between matter only for drawing; the window
// loop calls Tweens::ApplyFrame() once per frame, a headless run never does and jumps from event to event.
// Tweens that loop forever schedule nothing per loop, so they never keep RunUntilIdle() busy.
//
// Every tween has an owner: its target node unless SetOwner names another (a scene, a popup). Destroying the
// owner or the target kills the tween without completing it, and its callbacks never run.
//
// Creation returns a small handle (an id) that chains and stays safe to keep after the tween ended:
//   engine::DOLocalMove(node, {x, y}, 0.2).SetEase(engine::Ease::OutBack).SetDelay(0.1).OnComplete([] { ... });
//   auto seq = engine::Sequence(owner);
//   seq.Append(engine::DOScale(node, 1.2f, 0.1)).AppendInterval(0.3).AppendCallback([] { ... });
// Configure a tween in the callback that made it; a tween or sequence that already started keeps its shape.
// Times are seconds; each is turned into whole microseconds once, so sequences add up without drift.
// The default ease is OutQuad.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHooks.h"

namespace engine {

class Node;
class Picture;
class ScrollView;

using TweenId = uint64_t;

// What happens at the end of each loop: start over, or run backwards (there and back counts as two loops; a
// sequence's callbacks run on its forward passes only).
enum class LoopType : uint8_t { Restart, Yoyo };
// How a path joins its points: smooth through every point, or straight segments.
enum class PathType : uint8_t { CatmullRom, Linear };

// Handle to a tween or a sequence. Every call on a handle whose tween ended or was killed does nothing.
class Tween {
public:
    Tween() = default;
    explicit Tween(TweenId id) : id_(id) {}
    TweenId Id() const { return id_; }
    explicit operator bool() const { return IsActive(); }

    // Easing of each property tween (sequences ignore it); `overshoot` is for the Back curves.
    Tween SetEase(Ease ease, float overshoot = kDefaultOvershoot) const;
    // Waits this long before starting; inside a sequence the delay shifts the tween's place in it.
    Tween SetDelay(double seconds) const;
    // Plays `loops` times in all (-1: forever; inside a sequence forever counts as once).
    Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // The end value is an offset from the value at the start.
    Tween SetRelative(bool relative = true) const;
    // Starts from the given value (set at once) and runs to the value the property has now.
    Tween From() const;
    // Ties the tween to another owner: destroying it (or the target) kills the tween.
    Tween SetOwner(const void* owner) const;
    // Runs once when the tween starts, after its delay.
    Tween OnStart(std::function<void()> fn) const;
    // Runs through the scheduler when the tween has played all its loops (never for endless loops, never when
    // killed without completing).
    Tween OnComplete(std::function<void()> fn) const;

    // Stops the tween. With `complete` the final values are set at once and OnComplete runs (a sequence's own
    // callbacks are skipped); an endless loop is left where it is either way.
    void Kill(bool complete = false) const;
    // Same as Kill(true).
    void Complete() const { Kill(true); }
    // Whether the tween is still waiting or playing.
    bool IsActive() const;
    // Whether it is past its delay and playing.
    bool IsPlaying() const;
    // Length in seconds of one loop, or of all loops (infinity for endless ones); 0 once the tween is gone.
    double Duration(bool includeLoops = true) const;

protected:
    TweenId id_ = 0;
};

// Handle to a sequence: tweens, intervals and callbacks placed on one timeline that plays as a whole.
// A tween placed in a sequence stops playing on its own; its delay moves it later in the sequence.
class TweenSequence : public Tween {
public:
    TweenSequence() = default;
    explicit TweenSequence(TweenId id) : Tween(id) {}

    // Places `t` at the end of the timeline.
    TweenSequence Append(const Tween& t) const;
    // Places `t` at the start of the last tween, interval or callback placed (they play together).
    TweenSequence Join(const Tween& t) const;
    // Places `t` at `seconds` from the start of the timeline.
    TweenSequence Insert(double seconds, const Tween& t) const;
    // Waits this long at the end of the timeline.
    TweenSequence AppendInterval(double seconds) const;
    // Runs fn at the end of the timeline as it stands now.
    TweenSequence AppendCallback(std::function<void()> fn) const;
    // Runs fn at `seconds` from the start of the timeline.
    TweenSequence InsertCallback(double seconds, std::function<void()> fn) const;

    TweenSequence SetDelay(double seconds) const;
    TweenSequence SetLoops(int loops, LoopType type = LoopType::Restart) const;
    TweenSequence SetOwner(const void* owner) const;
    TweenSequence OnStart(std::function<void()> fn) const;
    TweenSequence OnComplete(std::function<void()> fn) const;
};

// A new, empty sequence owned by `owner` (nullptr: by nobody; it then ends only by itself or by Kill).
TweenSequence Sequence(const void* owner = nullptr);

// ---- moves ----
// Local position: the pivot's place in the parent's space (the anchored position plus the anchor point).
Tween DOLocalMove(Node* node, Vec2 to, double seconds);
Tween DOLocalMoveX(Node* node, float x, double seconds);
Tween DOLocalMoveY(Node* node, float y, double seconds);
// Moves by an offset from wherever the node is when the tween starts.
Tween DOLocalMoveBy(Node* node, Vec2 offset, double seconds);
// Anchored position: Node::Position(), the pivot's offset from its anchor point.
Tween DOAnchorPos(Node* node, Vec2 to, double seconds);
Tween DOAnchorPosX(Node* node, float x, double seconds);
Tween DOAnchorPosY(Node* node, float y, double seconds);
Tween DOAnchorPosBy(Node* node, Vec2 offset, double seconds);
// World (canvas) position of the pivot, followed each frame even when a parent moves.
Tween DOMove(Node* node, Vec2 to, double seconds);
Tween DOMoveX(Node* node, float x, double seconds);
Tween DOMoveY(Node* node, float y, double seconds);

// ---- jumps and paths ----
// Arcs to `to` in `jumps` hops, each peaking `height` above the straight line (negative heights dip).
Tween DOLocalJump(Node* node, Vec2 to, float height, int jumps, double seconds);
Tween DOJumpAnchorPos(Node* node, Vec2 to, float height, int jumps, double seconds);
Tween DOJump(Node* node, Vec2 to, float height, int jumps, double seconds);
// Travels at an even speed from the start through every point in turn, ending on the last one.
Tween DOLocalPath(Node* node, std::vector<Vec2> points, double seconds, PathType type = PathType::CatmullRom);
Tween DOPath(Node* node, std::vector<Vec2> points, double seconds, PathType type = PathType::CatmullRom);

// ---- scale and rotation ----
Tween DOScale(Node* node, float to, double seconds);
Tween DOScale(Node* node, Vec2 to, double seconds);
Tween DOScaleX(Node* node, float x, double seconds);
Tween DOScaleY(Node* node, float y, double seconds);
// Turns to an angle in degrees (counter-clockwise), through the plain difference: 0 to 720 makes two turns.
Tween DORotate(Node* node, float degrees, double seconds);
// Turns by an angle added to the one at the start.
Tween DORotateBy(Node* node, float degrees, double seconds);
// Shakes the rotation by up to `strength` degrees, `vibrato` swings a second, and comes back to the start.
// `elasticity` (0..1) is how far each swing goes back past the start.
Tween DOPunchRotation(Node* node, float strength, double seconds, int vibrato = 10, float elasticity = 1);

// ---- colour ----
// Alpha of the node's own colour (pictures, labels).
Tween DOFade(Node* node, float alpha, double seconds);
// The node's group alpha, multiplied into its whole subtree.
Tween DOGroupFade(Node* node, float alpha, double seconds);
// The node's whole colour, alpha included.
Tween DOColor(Node* node, Color to, double seconds);
// A picture's fill amount (0..1).
Tween DOFillAmount(Picture* picture, float to, double seconds);
// A scroll view's normalised position (0 start, 1 end).
Tween DONormalizedPos(ScrollView* view, float to, double seconds);

// ---- plain values ----
// Any float through a getter and a setter (counters, bars). Give it the owner whose objects the setter touches
// (the label's node, the scene): without one it ends only by itself or by Kill.
Tween DOTo(std::function<float()> getter, std::function<void(float)> setter, float to, double seconds,
           const void* owner = nullptr);

// Kills the tweens owned by or targeting `targetOrOwner`; returns how many. With `complete` they end first.
int DOKill(const void* targetOrOwner, bool complete = false);

// The tween system of this thread.
class Tweens {
public:
    // Window loop, once per frame after the scheduler's Tick: sets every playing tween's value for the current
    // virtual time.
    static void ApplyFrame();
    // Kills every tween of this thread (tests, shutdown, and after Scheduler::Reset()).
    static void KillAll(bool complete = false);
    // Number of live tweens and sequences (a tween placed in a sequence counts with it).
    static size_t ActiveCount();
    // Whether a live tween is owned by or targets `targetOrOwner`.
    static bool IsTweening(const void* targetOrOwner);
    // Tweens made on this thread from now on play only their callbacks (start, inner callbacks, completion) at
    // their times: the values they would set are never applied, so no event is scheduled for them. The board
    // simulator plays this way, as fast as it can (the rules never read a tweened value); the game never does.
    static void SetCallbacksOnly(bool on);
    static bool CallbacksOnly();
};

}  // namespace engine
