/*
 * Draws a dark layer with holes over the screen and, on top of it, a guide with text, a picture, a
 * tap prompt and a moving hand. The two classes share one node: OnBuilt gives the mask the guide's
 * maskLayer as its holes, so a child added there changes both the drawing and the hit test. The
 * guide starts inactive; setters fill in its text, holes and action, and Show fades it in. It
 * leaves by Hide, which keeps it for another Show, or by a click on the dark layer, which runs the
 * stored action and destroys it.
 */
#include "board/Guide.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Prefab.h"
#include "engine/scene/RenderTarget.h"
#include "engine/scene/ScreenFit.h"
#include "engine/scene/Widgets.h"
#include "engine/tween/Tween.h"

namespace {
engine::PrefabRegistrar<GuideMask> maskRegistrar(GuideMask::kLayout);
engine::PrefabRegistrar<Guide> guideRegistrar(Guide::kLayout);

// The canvas rectangle a node covers (its rectangle through its transform, axis-aligned).
engine::Rect CanvasRect(const engine::Node& n) {
    const engine::Rect r = n.LocalRect();
    const engine::Affine w = n.WorldTransform();
    // All four corners are needed because a turned or flipped node can have its extremes at any of
    // them. A 100 by 50 rectangle turned a quarter way round gives a 50 by 100 box.
    const engine::Vec2 corners[4] = {w.Apply({r.x, r.y}), w.Apply({r.x + r.w, r.y}),
                                     w.Apply({r.x, r.y + r.h}), w.Apply({r.x + r.w, r.y + r.h})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const engine::Vec2& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Inside(const engine::Rect& r, engine::Vec2 p) {
    // The comparisons are strict, so a point exactly on a hole's edge still counts as dark, and a
    // hole of zero size lets nothing through.
    return p.x > r.x && p.x < r.x + r.w && p.y > r.y && p.y < r.y + r.h;
}

// One leg of the hand's path; a full loop in ComeAndGo has two legs and takes 1.2 seconds.
constexpr double kHandLegSeconds = 0.6;
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The dark layer

GuideMask::GuideMask() : engine::Node("GuideMask") {
    SetRaycastTarget(true);
}

// Rectangles are worked out afresh on each call, so moved or resized holes need no update step.
// Children that are inactive or already marked destroyed open no hole. With holes unset the list
// is empty, which leaves the whole screen dark and blocked.
std::vector<engine::Rect> GuideMask::HoleRects() const {
    std::vector<engine::Rect> out;
    if (!holes) return out;
    for (const auto& h : holes->Children())
        if (h->ActiveSelf() && !h->IsDestroyed()) out.push_back(CanvasRect(*h));
    return out;
}

bool GuideMask::InHole(engine::Vec2 p) const {
    for (const engine::Rect& r : HoleRects())
        if (Inside(r, p)) return true;
    return false;
}

// The whole screen is the layer, whatever its own rectangle: nothing outside the holes can be touched.
bool GuideMask::HitTest(engine::Vec2 canvasPoint) const {
    return !InHole(canvasPoint);
}

void GuideMask::Draw(engine::RenderTarget& target, const engine::Affine& world,
                     const engine::Color& tint) const {
    // A fully transparent layer skips drawing only; HitTest doesn't look at the colour, so touches
    // are blocked from the first moment of the fade-in.
    if (tint.a <= 0) return;
    // The screen is the scene root's rectangle; the dark part is cut into the bands left between the holes.
    // All of it is worked out in this layer's own units, which `world` takes to the screen.
    const engine::Node* root = this;
    while (root->Parent()) root = root->Parent();
    auto local = [this](const engine::Rect& canvas) {
        const engine::Vec2 a = WorldToLocal({canvas.x, canvas.y});
        const engine::Vec2 b = WorldToLocal({canvas.x + canvas.w, canvas.y + canvas.h});
        // Taking the minimum and the absolute difference keeps the size positive even when the
        // layer's transform flips an axis.
        return engine::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    };
    // A little past the screen's edges, so rounding to whole pixels never leaves an edge uncovered.
    engine::Rect screen = local(CanvasRect(*root));
    screen = {screen.x - 4, screen.y - 4, screen.w + 8, screen.h + 8};
    std::vector<engine::Rect> hs;
    for (const engine::Rect& h : HoleRects()) hs.push_back(local(h));
    // The screen edges and hole edges form a grid in which each cell is wholly dark or wholly
    // open. With the screen at -4 to 104 both ways and one hole from 40 to 60, xs and ys are both
    // -4, 40, 60, 104: the top and bottom bands become one rectangle each, the middle band two.
    std::vector<float> xs{screen.x, screen.x + screen.w}, ys{screen.y, screen.y + screen.h};
    for (const engine::Rect& h : hs) {
        // Edges on or beyond the screen's border are left out, as they would add cells outside the
        // screen.
        for (float x : {h.x, h.x + h.w})
            if (x > screen.x && x < screen.x + screen.w) xs.push_back(x);
        for (float y : {h.y, h.y + h.h})
            if (y > screen.y && y < screen.y + screen.h) ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    // Holes that share an edge give the same value twice; dropping repeats avoids cells of no
    // width.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        const float y = ys[j], h = ys[j + 1] - ys[j];
        size_t i = 0;
        while (i + 1 < xs.size()) {
            auto dark = [&](size_t k) {
                // Testing the middle is enough, since no hole edge runs through the inside of a
                // cell.
                const engine::Vec2 mid{(xs[k] + xs[k + 1]) / 2, y + h / 2};
                return std::none_of(hs.begin(), hs.end(),
                                    [&](const engine::Rect& r) { return r.Contains(mid); });
            };
            if (!dark(i)) {
                ++i;
                continue;
            }
            // One rectangle for a run of dark cells, so neighbouring parts never overlap and darken twice.
            size_t k = i;
            while (k + 1 < xs.size() - 1 && dark(k + 1)) ++k;
            target.DrawRect(world, {xs[i], y, xs[k + 1] - xs[i], h}, tint);
            i = k + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The overlay

Guide::Guide() : engine::Node("guide") {}

// Nodes the layout lacks stay null, which is why the other methods check before use.
void Guide::OnBuilt() {
    _panel = FindAs<GuideMask>("panel");
    maskLayer = Find("maskLayer");
    maskCeil = Find("maskCeil");
    _decoObj = FindAs<engine::Picture>("decoObj");
    guideNode = Find("guideNode");
    _guideTxt = FindAs<engine::Label>("guideNode/Text");
    _guideImage = FindAs<engine::Picture>("guideNode/image");
    _tapObject = Find("tapObject");
    _handObj = FindAs<engine::Picture>("handObj");
    if (_panel) {
        _panel->holes = maskLayer;
        _panel->onClick = [this](const engine::PointerEvent&) { OnPanelClick(); };
    }
    SetActive(false);
}

// With flag set, the final scale depends on screenSize, so that field must be set before this
// call.
void Guide::Show(bool showTap, engine::Vec2 position, bool flag) {
    FadeIn(showTap);
    if (guideNode) guideNode->SetPosition(position);
    PopScale(guideNode, 0, flag);
}

void Guide::Show(bool showTap) {
    FadeIn(showTap);
    PopScale(guideNode, 0, false);
}

void Guide::FadeIn(bool showTap) {
    SetActive(true);
    _showTap = showTap;
    if (_tapObject) _tapObject->SetActive(showTap);
    if (guideNode) {
        guideNode->SetActive(true);
        guideNode->SetGroupAlpha(0);
        // Older tweens on guideNode are stopped here rather than in PopScale, which runs after
        // this and would otherwise kill the fade just started.
        engine::DOKill(guideNode);
        engine::DOGroupFade(guideNode, 1, 0.3);
    }
    if (_panel) {
        engine::DOKill(_panel);
        _panel->SetColor(engine::Color(0, 0, 0, 0));
        engine::DOFade(_panel, kDarkAlpha, 0.5);
    }
}

void Guide::PopScale(engine::Node* node, double tt, bool flag) {
    if (!node) return;
    if (playSound) playSound("guide");
    float e = 1;
    if (flag) e = engine::ScreenFitFactor(screenSize);
    node->SetActive(true);
    node->SetScale(0.8f);
    engine::Sequence(node)
        .AppendInterval(tt)
        .Append(engine::DOScale(node, 1.02f * e, 0.2))
        .Append(engine::DOScale(node, e, 0.1));
}

// The holes and the stored action survive hiding; ClearMask and the setters replace them before
// the next Show.
void Guide::Hide() {
    StopHand();
    if (_decoObj) {
        engine::DOKill(_decoObj);
        _decoObj->SetActive(false);
    }
    m_lift.Return();
    SetActive(false);
}

// SetTxt, SetAction and SetImage share one action slot, so the last call wins, and passing an
// empty function clears it.
void Guide::SetTxt(const std::string& txt, std::function<void()> action) {
    if (_guideTxt) _guideTxt->SetText(txt);
    _action = std::move(action);
}

void Guide::SetAction(std::function<void()> action) {
    _action = std::move(action);
}

void Guide::SetImage(const std::string& src, std::function<void()> action) {
    if (_guideImage) {
        _guideImage->SetKey(src);
        _guideImage->SetActive(!src.empty());
    }
    _action = std::move(action);
}

// Holes add up until ClearMask is called. The size comes from the maskCeil node, or is 80 by 80
// without one.
void Guide::AddCeil(engine::Vec2 pos) {
    if (!maskLayer) return;
    auto* hole = maskLayer->Add<engine::Node>("ceil");
    hole->SetSize(maskCeil ? maskCeil->SizeDelta() : engine::Vec2(80, 80));
    hole->SetPosition(pos);
}

void Guide::AddCeilRect(engine::Vec2 pos, engine::Vec2 size) {
    if (!maskLayer) return;
    auto* hole = maskLayer->Add<engine::Node>("rect");
    hole->SetSize(size);
    hole->SetPosition(pos);
    // There is a single _decoObj, so after several calls it frames only the latest rectangle. It
    // is 40 larger each way: a 200 by 100 hole gets a 240 by 140 frame.
    if (_decoObj) {
        _decoObj->SetActive(true);
        _decoObj->SetPosition(pos);
        _decoObj->SetSize(size + engine::Vec2(40, 40));
        engine::DOKill(_decoObj);
        _decoObj->SetColor(engine::Color(1, 1, 1, 0));
        engine::DOFade(_decoObj, 0.9f, 0.5);
    }
}

void Guide::ClearMask() {
    if (maskLayer) maskLayer->DestroyChildren();
    if (_decoObj) _decoObj->SetActive(false);
}

void Guide::StopHand() {
    if (!_handObj) return;
    engine::DOKill(_handObj);
    // A press loop can be stopped halfway, so the scale is put back to 1 for the next use.
    _handObj->SetScale(1.0f);
    _handObj->SetActive(false);
}

void Guide::SetHandPoints(engine::Vec2 p1, engine::Vec2 p2) {
    if (!_handObj) return;
    // Both hand modes loop without end on the same picture; stopping first keeps an earlier loop
    // from running alongside the new one. Each mode also sets its own pivot.
    StopHand();
    _handObj->SetPivot(engine::Vec2(0.5f, 0.75f));
    _handObj->SetPosition(p1);
    _handObj->SetActive(true);
    _handObj->SetAsLastSibling();
    ComeAndGo(p1, p2);
}

void Guide::ComeAndGo(engine::Vec2 from, engine::Vec2 to) {
    if (!_handObj) return;
    // The hand already stands at the first point, so the first leg holds it there for 0.6 seconds
    // before it travels.
    engine::Sequence(_handObj)
        .Append(engine::DOAnchorPos(_handObj, from, kHandLegSeconds))
        .Append(engine::DOAnchorPos(_handObj, to, kHandLegSeconds))
        .SetLoops(-1);
}

void Guide::SetHandClick(engine::Vec2 pos1) {
    if (!_handObj) return;
    StopHand();
    _handObj->SetPivot(engine::Vec2(0.5f, 0.5f));
    _handObj->SetPosition(pos1 + engine::Vec2(10, -30));
    _handObj->SetActive(true);
    _handObj->SetAsLastSibling();
    // A gentle press, over and over, so the hand reads as tapping.
    engine::Sequence(_handObj)
        .Append(engine::DOScale(_handObj, 0.85f, 0.3))
        .Append(engine::DOScale(_handObj, 1.0f, 0.3))
        .SetLoops(-1);
}

void Guide::OnPanelClick() {
    if (playSound) playSound("button");
    // Without the tap prompt a click makes the sound but leaves the guide up, until other code
    // hides it.
    if (!_showTap) return;
    // The action is moved into a local first, so it stays alive while running even if it sets a
    // new one on this guide. Destroy comes last, so the action can still use the guide but can't
    // keep it open with another Show.
    std::function<void()> action = std::move(_action);
    _action = nullptr;
    StopHand();
    m_lift.Return();
    if (action) action();
    Destroy();
}

void Guide::LiftNode(engine::Node* node) {
    m_lift.Lift(node, this);
}
