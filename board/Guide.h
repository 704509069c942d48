#pragma once
// The tutorial overlay: the screen darkens except for a few holes, a text box pops in, a hand points at what
// to do, and (for the steps that say so) a tap anywhere closes it. The in-level tutorial and the home
// tutorial both use it; the layout is "Prefabs/guide".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/NodeLift.h"
#include "engine/scene/Math.h"
#include "engine/scene/Node.h"

namespace engine {
class Label;
class Picture;
}  // namespace engine

// The dark layer: it covers the whole screen except the active children of `holes`, and catches every tap
// outside them, so a tap in a hole reaches whatever lies under the overlay.
class GuideMask : public engine::Node {
  public:
    GuideMask();
    // The layout's path.
    static constexpr const char* kLayout = "Prefabs/GuideMask";

    engine::Node* holes = nullptr;  // the container of the holes

    // The holes' rectangles in canvas units.
    std::vector<engine::Rect> HoleRects() const;
    // Whether a canvas point lies in a hole.
    bool InHole(engine::Vec2 canvasPoint) const;
    bool HitTest(engine::Vec2 canvasPoint) const override;
    void Draw(engine::RenderTarget& target, const engine::Affine& world,
              const engine::Color& tint) const override;
};

class Guide : public engine::Node {
  public:
    Guide();
    // The layout's path.
    static constexpr const char* kLayout = "Prefabs/guide";
    // How dark the dark layer gets.
    static constexpr float kDarkAlpha = 0.6f;

    engine::Node* guideNode = nullptr;       // the text box
    engine::Node* _tapObject = nullptr;      // the "tap" hint
    GuideMask* _panel = nullptr;             // the full-screen dark layer
    engine::Label* _guideTxt = nullptr;      // the text
    engine::Picture* _guideImage = nullptr;  // an optional picture in the text box
    std::function<void()> _action;           // what a tap that closes the overlay runs
    bool _showTap = false;                   // a tap closes the overlay
    engine::Node* maskCeil = nullptr;        // template of a hole
    engine::Node* maskLayer = nullptr;       // the container of the holes
    engine::Picture* _handObj = nullptr;     // the pointing hand
    engine::Picture* _decoObj = nullptr;     // the frame around a rectangular hole
    // Plays a sound by name ("guide", "button"); the opener routes it to its sound player.
    std::function<void(std::string_view)> playSound;
    // The screen in pixels, for the text box's fit on wide screens (the opener sets it).
    engine::Vec2 screenSize{1280, 720};

    // Finds the layout's parts and starts hidden.
    void OnBuilt() override;

    // Shows the overlay: the tap hint if `showTap`, the dark layer and the text box fading in, the text box
    // popping at `position` (grown for wide screens when `flag`).
    void Show(bool showTap, engine::Vec2 position, bool flag);
    // The same, leaving the text box where it is.
    void Show(bool showTap);
    // Hides the overlay; the hand stops, the hand and the frame hide, a lifted node goes home.
    void Hide();
    // The text, and what a closing tap runs.
    void SetTxt(const std::string& txt, std::function<void()> action);
    // What a closing tap runs.
    void SetAction(std::function<void()> action);
    // Shows picture `src` in the text box (none for an empty key), and what a closing tap runs.
    void SetImage(const std::string& src, std::function<void()> action);
    // A hole of the template's size centred at `pos` (overlay units).
    void AddCeil(engine::Vec2 pos);
    // A hole of `size` at `pos`, with the frame around it fading in.
    void AddCeilRect(engine::Vec2 pos, engine::Vec2 size);
    // Removes every hole.
    void ClearMask();
    // The hand swings from p1 to p2 and back until the overlay hides.
    void SetHandPoints(engine::Vec2 p1, engine::Vec2 p2);
    // The swing itself, 0.6 s per leg.
    void ComeAndGo(engine::Vec2 from, engine::Vec2 to);
    // The hand stands tapping at `pos1`, above everything.
    void SetHandClick(engine::Vec2 pos1);
    // Pops `node` in after `tt` seconds (grown on wide screens when `flag`), with the "guide" sound.
    void PopScale(engine::Node* node, double tt, bool flag);
    // A tap on the dark layer: closes the overlay (running its action) when the step closes on a tap.
    void OnPanelClick();
    // Lifts `node` into the overlay above the dark layer, where it stays on the screen as it was; it goes
    // home when the overlay hides or another node is lifted.
    void LiftNode(engine::Node* node);
    // The node lifted into the overlay, if any.
    engine::Node* LiftedNode() const { return m_lift.Lifted(); }
    // Whether the overlay is shown.
    bool Shown() const { return ActiveSelf(); }

  private:
    void FadeIn(bool showTap);
    void StopHand();
    NodeLift m_lift;
};
