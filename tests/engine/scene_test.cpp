// The node tree, the controls and the scene manager: rectangles against the parent, paths, sibling order,
// deferred destruction, hit testing and pointer routing, and scene changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeRef.h"
#include "engine/scene/PointerInput.h"
#include "engine/scene/RenderTarget.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/ScreenFit.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "tests/support/NodeValues.h"

namespace engine {
namespace {

// Canvas-space corners of a node's rectangle: lower-left and upper-right.
struct Box {
    float x0, y0, x1, y1;
};
Box WorldBox(const Node& n) {
    Rect r = n.LocalRect();
    Vec2 a = n.LocalToWorld({r.x, r.y}), b = n.LocalToWorld({r.x + r.w, r.y + r.h});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void ExpectBox(const Box& got, const Box& want, const std::string& what) {
    EXPECT_NEAR(got.x0, want.x0, 1e-3) << what;
    EXPECT_NEAR(got.y0, want.y0, 1e-3) << what;
    EXPECT_NEAR(got.x1, want.x1, 1e-3) << what;
    EXPECT_NEAR(got.y1, want.y1, 1e-3) << what;
}

// A fresh scheduler per test, so timers of one test never leak into the next.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::SetCurrent(&sched_);
        SceneManager::Instance().SetScreenSize(1280, 720);
        PointerInput::Instance().Cancel();
        PointerInput::Instance().SetRoot(&root_);
        root_.SetSize(1280, 720);
    }
    void TearDown() override {
        PointerInput::Instance().Cancel();
        PointerInput::Instance().SetRoot(nullptr);
        root_.DestroyChildren();
        Node::FlushDestroyed();
        Scheduler::SetCurrent(nullptr);
    }
    // A tap at a canvas point.
    void Tap(Vec2 canvas) {
        Vec2 px = SceneManager::Instance().CanvasToScreen(canvas);
        PointerInput::Instance().Down(px);
        PointerInput::Instance().Up(px);
    }
    Vec2 Px(Vec2 canvas) { return SceneManager::Instance().CanvasToScreen(canvas); }

    Scheduler sched_;
    Node root_{"root"};
};

// ---- rectangles ----

TEST_F(SceneTest, RectanglesFollowAnchorsPivotAndSize) {
    struct Case {
        const char* what;
        Vec2 parentPivot, anchorMin, anchorMax, pivot, size, position;
        Box want;
    };
    // Parent: 400 x 200 at the canvas origin.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20}, {-40, -5, 60, 45}},
        {"lower-left corner", {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {100, 50}, {0, 0}, {-200, -100, -100, -50}},
        {"upper-right corner", {0.5f, 0.5f}, {1, 1}, {1, 1}, {1, 1}, {50, 50}, {0, 0}, {150, 50, 200, 100}},
        {"stretched with a margin", {0.5f, 0.5f}, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {-190, -90, 190, 90}},
        {"top band", {0.5f, 0.5f}, {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, -5}, {-200, 65, 200, 95}},
        {"left column, pivot off centre", {0.5f, 0.5f}, {0, 0}, {0, 1}, {0, 0.25f}, {60, 0}, {5, 0}, {-195, -100, -135, 100}},
        {"parent pivot lower-left", {0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {150, 50, 250, 150}},
    };
    for (const Case& c : cases) {
        Node parent("p");
        parent.SetSize(400, 200);
        parent.SetPivot(c.parentPivot);
        Node* child = parent.Add<Node>("c");
        child->SetAnchors(c.anchorMin, c.anchorMax);
        child->SetPivot(c.pivot);
        child->SetSize(c.size);
        child->SetPosition(c.position);
        ExpectBox(WorldBox(*child), c.want, c.what);
    }
}

TEST_F(SceneTest, TransformsComposeDownTheTreeAndInvert) {
    Node* a = root_.Add<Node>("a");
    a->SetPosition(100, 50);
    a->SetScale(2);
    a->SetRotation(90);
    Node* b = a->Add<Node>("b");
    b->SetPosition(10, 0);
    // Scaled by 2 then turned a quarter counter-clockwise: +x in b's parent points up in the canvas.
    Vec2 w = b->WorldPosition();
    EXPECT_NEAR(w.x, 100, 1e-3);
    EXPECT_NEAR(w.y, 70, 1e-3);
    Vec2 local = b->WorldToLocal({100, 80});
    EXPECT_NEAR(local.x, 5, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
    // Placing a node at a canvas point moves its pivot there whatever the anchors.
    b->SetAnchors({0, 0}, {1, 1});
    b->SetWorldPosition({-30, 12});
    EXPECT_NEAR(b->WorldPosition().x, -30, 1e-3);
    EXPECT_NEAR(b->WorldPosition().y, 12, 1e-3);
}

// ---- paths and order ----

TEST_F(SceneTest, FindWalksNamePathsAndSiblingOrderIsKept) {
    Node* bg = root_.Add<Node>("bg");
    Node* play = bg->Add<Node>("play");
    Node* label = play->Add<Node>("Text");
    Node* second = bg->Add<Node>("play");  // duplicates: the first one wins
    Node* close = bg->Add<Node>("close");

    EXPECT_EQ(root_.Find("bg/play/Text"), label);
    EXPECT_EQ(root_.Find("bg/play"), play);
    EXPECT_EQ(root_.Find(""), &root_);
    EXPECT_EQ(root_.Find("bg/missing"), nullptr);
    EXPECT_EQ(root_.Find("play"), nullptr) << "paths start at the node's children";
    EXPECT_EQ(bg->Find("close"), close);
    EXPECT_EQ(label->PathName(), "root/bg/play/Text");

    auto names = [&] {
        std::vector<Node*> v;
        for (auto& c : bg->Children()) v.push_back(c.get());
        return v;
    };
    close->SetAsFirstSibling();
    EXPECT_EQ(names(), (std::vector<Node*>{close, play, second}));
    close->SetAsLastSibling();
    EXPECT_EQ(names(), (std::vector<Node*>{play, second, close}));
    play->SetSiblingIndex(1);
    EXPECT_EQ(names(), (std::vector<Node*>{second, play, close}));
    EXPECT_EQ(play->SiblingIndex(), 1);
    EXPECT_EQ(root_.Find("bg/play"), second) << "Find follows the sibling order";
    play->SetSiblingIndex(99);
    EXPECT_EQ(play->SiblingIndex(), 2);

    // Moving a node under its own descendant would make a loop; it is refused.
    SetLogQuiet(true);
    bg->SetParent(label);
    SetLogQuiet(false);
    EXPECT_EQ(bg->Parent(), &root_);
    play->SetParent(close);
    EXPECT_EQ(close->Find("play"), play);
}

// ---- deferred destruction ----

class Counted : public Node {
public:
    explicit Counted(std::string n, int* destroyed) : Node(std::move(n)), destroyed_(destroyed) {}
    void OnDestroy() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST_F(SceneTest, DestroyDuringACallbackFreesAfterItAndCancelsAtOnce) {
    int onDestroy = 0;
    Node* panel = root_.AddChild(std::make_unique<Counted>("panel", &onDestroy));
    Node* inner = panel->AddChild(std::make_unique<Counted>("inner", &onDestroy));
    auto token = panel->AliveToken();
    bool panelTimerRan = false, innerTimerRan = false;
    sched_.After(0.5, [&] { panelTimerRan = true; }, panel);
    sched_.After(0.5, [&] { innerTimerRan = true; }, inner);
    sched_.SetAfterDispatch([] { Node::FlushDestroyed(); });

    bool checkedInside = false;
    sched_.After(0.1, [&] {
        panel->Destroy();
        panel->Destroy();  // twice is harmless
        // Still in memory for the rest of this callback, but gone from the tree's point of view.
        EXPECT_TRUE(panel->IsDestroyed());
        EXPECT_EQ(panel->Name(), "panel");
        EXPECT_FALSE(inner->ActiveInHierarchy());
        EXPECT_EQ(root_.Find("panel"), nullptr);
        EXPECT_EQ(root_.ChildCount(), 1u);
        EXPECT_TRUE(token.expired() || !*token.lock());
        checkedInside = true;
    });
    sched_.RunFor(1);
    EXPECT_TRUE(checkedInside);
    EXPECT_EQ(onDestroy, 2) << "OnDestroy runs once per node";
    EXPECT_FALSE(panelTimerRan);
    EXPECT_FALSE(innerTimerRan);
    EXPECT_EQ(root_.ChildCount(), 0u);
    EXPECT_TRUE(token.expired());
}

// Notes its name when destroyed; a `spawning` one gives itself a child in its OnDestroy.
struct Noted : Node {
    Noted(std::string name, std::vector<std::string>& log, bool spawning = false)
        : Node(std::move(name)), log_(log), spawning_(spawning) {}
    void OnDestroy() override {
        log_.push_back(Name());
        if (spawning_) Add<Noted>(Name() + "+", log_);
    }
    std::vector<std::string>& log_;
    bool spawning_;
};

TEST_F(SceneTest, DestroyReachesEveryDescendantDepthFirstLastChildFirst) {
    struct Case {
        const char* shape;
        std::vector<std::string> order;
    };
    // A lone leaf child, one destroyed before its parent (marked once), a lone child that gains a child while
    // it is destroyed, a lone child with a child of its own, and a wider tree.
    const Case cases[] = {
        {"leaf", {"top", "a"}},
        {"child first", {"a", "top"}},
        {"spawns", {"top", "a", "a+"}},
        {"chain", {"top", "a", "a1"}},
        {"wide", {"top", "b", "a", "a2", "a1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        std::vector<std::string> log;
        const std::string shape = c.shape;
        auto* top = root_.Add<Noted>("top", log);
        auto* a = top->Add<Noted>("a", log, shape == "spawns");
        if (shape == "chain" || shape == "wide") a->Add<Noted>("a1", log);
        if (shape == "wide") {
            a->Add<Noted>("a2", log);
            top->Add<Noted>("b", log);
        }
        if (shape == "child first") a->Destroy();
        top->Destroy();
        EXPECT_EQ(log, c.order);
        Node::FlushDestroyed();
        EXPECT_EQ(root_.ChildCount(), 0u);
    }
}

TEST_F(SceneTest, ANodeFreedBeforeTheFlushLeavesNothingBehind) {
    // A child destroyed, then its parent taken out and dropped before the flush: the flush must not touch
    // the freed child (the sanitizer build catches it if it does).
    Node* parent = root_.Add<Node>("parent");
    Node* child = parent->Add<Node>("child");
    child->Destroy();
    parent->Detach().reset();
    Node::FlushDestroyed();
    Node* kept = root_.Add<Node>("kept");
    kept->Add<Node>("x")->Destroy();
    Node::FlushDestroyed();
    EXPECT_EQ(kept->ChildCount(), 0u);
    EXPECT_EQ(root_.ChildCount(), 1u);
}

TEST_F(SceneTest, AliveTokensReadFalseOnceTheNodeIsGone) {
    Node* early = root_.Add<Node>("early");
    Node* late = root_.Add<Node>("late");
    auto before = early->AliveToken();
    EXPECT_TRUE(*before.lock());
    early->Destroy();
    late->Destroy();
    auto after = late->AliveToken();  // first asked for between the destroy and the flush
    EXPECT_FALSE(*before.lock());
    EXPECT_FALSE(*after.lock());
    Node::FlushDestroyed();
    EXPECT_TRUE(before.expired());
    EXPECT_TRUE(after.expired());

    // A node freed with its parent, never destroyed on its own.
    auto loose = std::make_unique<Node>("loose");
    NodeRef ref(loose->Add<Node>("kid"));
    EXPECT_NE(ref.Get(), nullptr);
    loose.reset();
    EXPECT_EQ(ref.Get(), nullptr);
}

// A node class that keeps its freed nodes, as a pool of spare nodes does.
struct Kept : Node {
    explicit Kept(std::vector<std::unique_ptr<Node>>& spares) : Node("kept"), spares_(spares) {}
    void Release(std::unique_ptr<Node> self) override { spares_.push_back(std::move(self)); }
    std::vector<std::unique_ptr<Node>>& spares_;
};

TEST_F(SceneTest, FreedNodesGoWhereTheirClassReleasesThem) {
    std::vector<std::unique_ptr<Node>> spares;
    Node top("top");  // freed before the spares, whatever fails
    // Destroyed on its own and flushed; destroyed and then freed with its parent before the flush; freed with
    // its parent without a destroy of its own.
    Node* flushed = top.Add<Kept>(spares);
    Node* layer = top.Add<Node>("layer");
    Node* doomed = layer->Add<Kept>(spares);
    Node* live = layer->Add<Kept>(spares);
    NodeRef plain(layer->Add<Node>("plain"));
    flushed->Destroy();
    Node::FlushDestroyed();
    ASSERT_EQ(spares.size(), 1u);
    EXPECT_EQ(spares[0].get(), flushed);
    doomed->Destroy();
    layer->Detach().reset();
    ASSERT_EQ(spares.size(), 3u);
    // Last sibling first, as a parent frees its children.
    EXPECT_EQ(spares[1].get(), live);
    EXPECT_EQ(spares[2].get(), doomed);
    EXPECT_EQ(plain.Get(), nullptr);
    for (const auto& n : spares) EXPECT_EQ(n->Parent(), nullptr);
    Node::FlushDestroyed();  // the doomed node's queue entry went with it
    EXPECT_EQ(spares.size(), 3u);
    EXPECT_EQ(top.ChildCount(), 0u);
}

// A node class whose freed nodes wait among their siblings until a sweep.
struct Waits : Kept {
    using Kept::Kept;
    bool WaitsInParent() override { return true; }
};

TEST_F(SceneTest, NodesLeftWaitingByTheFlushAreFreedInAllButMemoryUntilASweep) {
    std::vector<std::unique_ptr<Node>> spares;
    Node top("top");
    Node* first = top.Add<Node>("first");
    Node* early = top.Add<Waits>(spares);
    Node* mid = top.Add<Node>("mid");
    Node* late = top.Add<Waits>(spares);
    late->Add<Node>("kid");
    Node* last = top.Add<Node>("last");
    NodeRef earlyRef(early), kidRef(late->Child(0));
    early->Destroy();
    late->Destroy();
    // A call made for a destroyed node in the same callback ends at the flush, as it would with its deletion.
    bool ran = false;
    sched_.After(
        0.1, [&] { ran = true; }, late->Child(0));
    Node::FlushDestroyed();
    sched_.RunFor(1);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(spares.empty());
    EXPECT_TRUE(early->IsWaiting());
    EXPECT_TRUE(late->IsWaiting());
    EXPECT_EQ(top.ChildCount(), 5u);
    EXPECT_EQ(earlyRef.Get(), nullptr);
    EXPECT_EQ(kidRef.Get(), nullptr);
    // A call tied to a waiting node after the flush ends all the same when the node is renewed.
    bool lateRan = false;
    sched_.After(
        0.1, [&] { lateRan = true; }, early);

    top.ReleaseWaitingChildren();
    ASSERT_EQ(spares.size(), 2u);
    EXPECT_EQ(spares[0].get(), early);
    EXPECT_EQ(spares[1].get(), late);
    ASSERT_EQ(top.ChildCount(), 3u);
    EXPECT_EQ(top.Child(0), first);
    EXPECT_EQ(top.Child(1), mid);
    EXPECT_EQ(top.Child(2), last);
    for (const auto& n : spares) EXPECT_EQ(n->Parent(), nullptr);
    spares[0]->Renew("again");
    sched_.RunFor(1);
    EXPECT_FALSE(lateRan);

    // A sweep whose first child waits keeps the others in their order.
    Node* front = top.Add<Waits>(spares);
    front->SetAsFirstSibling();
    front->Destroy();
    Node::FlushDestroyed();
    top.ReleaseWaitingChildren();
    ASSERT_EQ(top.ChildCount(), 3u);
    EXPECT_EQ(top.Child(0), first);
    EXPECT_EQ(top.Child(1), mid);
    EXPECT_EQ(top.Child(2), last);
    ASSERT_EQ(spares.size(), 3u);
    EXPECT_EQ(spares[2].get(), front);
    spares.pop_back();

    // One still waiting when its parent is freed goes to Release with the parent's other children.
    Node* layer = top.Add<Node>("layer");
    layer->Add<Waits>(spares)->Destroy();
    Node::FlushDestroyed();
    layer->Detach().reset();
    EXPECT_EQ(spares.size(), 3u);
}

TEST_F(SceneTest, ARenewedNodeIsANewNodeInEveryValue) {
    auto* used = root_.Add<Picture>("used", "ui/button");
    used->SetPosition(3, 4);
    used->SetScale({2, 3});
    used->SetPivot({0, 1});
    used->SetSize(7, 8);
    used->SetAnchors({0, 0}, {1, 1});
    used->SetRotation(30);
    used->SetColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
    used->SetGroupAlpha(0.5f);
    used->SetActive(false);
    used->SetRaycastTarget(true);
    used->SetClipsChildren(true);
    used->SetDrawScale(0.9f);
    used->onPointerDown = used->onPointerUp = used->onBeginDrag = used->onDrag = used->onEndDrag =
        used->onClick = [](const PointerEvent&) {};
    used->SetFillAmount(0.3f);
    used->SetFill(FillMethod::Radial360, 2);
    used->SetFlip(true, true);
    used->SetSliceBorder(5);
    used->SetAlphaHitThreshold(0.5f);
    used->Add<Node>("kid");
    auto oldToken = used->AliveToken();
    used->Destroy();
    // Calls and tweens made for it after its destroy end with the renewal, as they would with its deletion.
    bool ran = false;
    sched_.After(
        0.1, [&] { ran = true; }, used);
    DOScale(used, 4.0f, 0.2).SetOwner(used);
    std::unique_ptr<Node> self = used->Detach();
    used->Renew("fresh");
    sched_.RunFor(1);
    Tweens::ApplyFrame();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(oldToken.expired()) << "as when it is freed";

    used->Child(0)->Renew("kid");  // children are the owner's to renew or drop
    Picture made("fresh");
    made.Add<Node>("kid");
    EXPECT_EQ(testsupport::NodeValues(*used), testsupport::NodeValues(made));
}

// A node of a pool skips its owner look-ups while nothing was tied to it since it last ended its calls:
// whatever is tied to it after a renew, or lies in a scheduler that becomes current, still ends at its next
// destroy.
TEST_F(SceneTest, ARecycledNodeEndsWhatIsTiedToItAfterItsRenew) {
    struct Case {
        const char* what;
        // Ties something to `n` that sets `*ran` when it runs; `other` is a scheduler besides the current
        // one.
        std::function<void(Node* n, Scheduler& other, bool* ran)> tie;
        // Whether `other` is the current scheduler when the flush ends the destroyed node's calls.
        bool otherCurrentAtFlush;
        // Whether the tie comes before the renew, which ends only what the current scheduler holds.
        bool tiedBeforeRenew = false;
    };
    const Case cases[] = {
        {"a call owned by it",
         [](Node* n, Scheduler&, bool* ran) {
             Scheduler::Current().After(
                 0.1, [ran] { *ran = true; }, n);
         },
         false},
        {"a tween on it",
         [](Node* n, Scheduler&, bool* ran) { DOScale(n, 4.0f, 0.1).OnComplete([ran] { *ran = true; }); },
         false},
        {"a sequence it owns",
         [](Node* n, Scheduler&, bool* ran) {
             Sequence(n).AppendInterval(0.1).AppendCallback([ran] { *ran = true; });
         },
         false},
        {"a call owned by it in a scheduler that is current when its flush comes",
         [](Node* n, Scheduler& other, bool* ran) {
             Scheduler* back = &Scheduler::Current();
             Scheduler::SetCurrent(&other);
             other.After(
                 0.1, [ran] { *ran = true; }, n);
             Scheduler::SetCurrent(back);
         },
         true},
        {"a call owned by it in another scheduler since before its renew, current when its flush comes",
         [](Node* n, Scheduler& other, bool* ran) {
             other.After(
                 0.1, [ran] { *ran = true; }, n);
         },
         true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scheduler other;
        std::vector<std::unique_ptr<Node>> spares;
        Node top("top");
        top.Add<Waits>(spares)->Destroy();
        Node::FlushDestroyed();
        top.ReleaseWaitingChildren();
        ASSERT_EQ(spares.size(), 1u);
        Node* n = spares[0].get();
        bool ran = false;
        if (k.tiedBeforeRenew) k.tie(n, other, &ran);
        n->Renew("kept");
        top.AddChild(std::move(spares[0]));
        spares.clear();

        if (!k.tiedBeforeRenew) k.tie(n, other, &ran);
        n->Destroy();
        if (k.otherCurrentAtFlush) Scheduler::SetCurrent(&other);
        Node::FlushDestroyed();
        Scheduler::SetCurrent(&sched_);
        top.ReleaseWaitingChildren();
        for (int i = 0; i < 5; ++i) {
            sched_.RunFor(0.1);
            other.RunFor(0.1);
            Tweens::ApplyFrame();
        }
        EXPECT_FALSE(ran);
        ASSERT_EQ(spares.size(), 1u);
        EXPECT_EQ(spares[0]->Scale().x, 1.0f);
    }
}

// ---- hit testing and pointer routing ----

TEST_F(SceneTest, FullScreenPanelBlocksWhatLiesUnderIt) {
    auto* under = root_.Add<Button>("under");
    under->SetSize(200, 100);
    int clicks = 0;
    under->AddListener([&] { ++clicks; });

    auto* panel = root_.Add<Picture>("panel");
    panel->StretchToParent();
    panel->SetColor(Color(0, 0, 0, 0.7f));

    // A picture that does not catch pointers is see-through for taps.
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);

    panel->SetRaycastTarget(true);
    EXPECT_EQ(PickNode(root_, {0, 0}), panel);
    Tap({0, 0});
    EXPECT_EQ(clicks, 1) << "the panel took the tap";

    panel->SetActive(false);
    EXPECT_EQ(PickNode(root_, {0, 0}), under);
    Tap({0, 0});
    EXPECT_EQ(clicks, 2) << "an inactive panel blocks nothing";

    // A child of an inactive parent is hidden too; a button on top of an active panel still works.
    panel->SetActive(true);
    auto* onPanel = panel->Add<Button>("ok");
    onPanel->SetSize(50, 50);
    int ok = 0;
    onPanel->AddListener([&] { ++ok; });
    Tap({0, 0});
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(clicks, 2);
    // A label on the button catches the tap but passes it to the button.
    auto* text = onPanel->Add<Label>("Text", "OK");
    text->SetRaycastTarget(true);
    Tap({0, 0});
    EXPECT_EQ(ok, 2);
}

TEST_F(SceneTest, AlphaHitTestingIgnoresClearPixels) {
    // The left half of the picture is transparent.
    Resources::SetAlphaProbe([](std::string_view, float u, float) { return u < 0.5f ? 0.05f : 1.0f; });
    auto* pic = root_.Add<Picture>("star", "ui/star");
    pic->SetSize(100, 100);
    pic->SetRaycastTarget(true);
    EXPECT_EQ(PickNode(root_, {-25, 0}), pic) << "no threshold: the whole rectangle counts";
    pic->SetAlphaHitThreshold(0.1f);
    EXPECT_EQ(PickNode(root_, {-25, 0}), nullptr);
    EXPECT_EQ(PickNode(root_, {25, 0}), pic);
    EXPECT_EQ(PickNode(root_, {75, 0}), nullptr) << "outside the rectangle";
    pic->SetFlip(true, false);
    EXPECT_EQ(PickNode(root_, {-25, 0}), pic) << "a mirrored picture has its clear half on the right";
    EXPECT_EQ(PickNode(root_, {25, 0}), nullptr);
    Resources::SetAlphaProbe(nullptr);
}

TEST_F(SceneTest, ButtonClicksOnlyWhenReleasedOverItself) {
    auto* b = root_.Add<Button>("b");
    b->SetSize(100, 100);
    std::vector<std::string> calls;
    b->AddListener([&] { calls.push_back("listener"); });
    Button::SetClickHook([&] { calls.push_back("hook"); });

    auto& in = PointerInput::Instance();
    in.Down(Px({0, 0}));
    EXPECT_TRUE(b->IsPressed());
    EXPECT_FLOAT_EQ(b->DrawScale(), 0.95f) << "held down it shows pressed";
    EXPECT_FLOAT_EQ(b->Scale().x, 1.0f) << "the press look leaves the node's own scale alone";
    in.Move(Px({30, 0}));
    in.Up(Px({30, 0}));
    EXPECT_EQ(calls, (std::vector<std::string>{"hook", "listener"}));
    EXPECT_FALSE(b->IsPressed());
    EXPECT_FLOAT_EQ(b->DrawScale(), 1.0f);

    calls.clear();
    in.Down(Px({0, 0}));
    in.Move(Px({300, 0}));
    in.Up(Px({300, 0}));
    EXPECT_TRUE(calls.empty()) << "released elsewhere: no click";
    EXPECT_FALSE(b->IsPressed());

    in.Down(Px({300, 0}));
    in.Up(Px({0, 0}));
    EXPECT_TRUE(calls.empty()) << "pressed elsewhere: no click";

    // A node that takes both presses and drags: a release after a drag ends the drag and is no click.
    auto* both = root_.Add<Node>("both");
    both->SetPosition(-400, 0);
    both->SetRaycastTarget(true);
    int clicks = 0, drags = 0;
    both->onClick = [&](const PointerEvent&) { ++clicks; };
    both->onDrag = [&](const PointerEvent&) { ++drags; };
    in.Down(Px({-400, 0}));
    in.Move(Px({-370, 0}));
    in.Up(Px({-380, 0}));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(clicks, 0) << "dragged, then released over itself";
    in.Down(Px({-400, 0}));
    in.Move(Px({-396, 0}));
    in.Up(Px({-396, 0}));
    EXPECT_EQ(clicks, 1) << "a wobble under the drag threshold is still a click";
    both->Destroy();

    b->SetInteractable(false);
    Tap({0, 0});
    b->Press();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(PickNode(root_, {0, 0}), b) << "a disabled button still blocks what lies under it";

    b->SetInteractable(true);
    b->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"hook", "listener"}));
    calls.clear();
    b->SetActive(false);
    b->Press();
    EXPECT_TRUE(calls.empty()) << "a hidden button cannot be pressed by automation either";
    Button::SetClickHook(nullptr);
}

TEST_F(SceneTest, ButtonDestroyedWhileHeldHearsNothingMore) {
    auto* b = root_.Add<Button>("b");
    int clicks = 0, ups = 0;
    b->AddListener([&] { ++clicks; });
    b->onPointerUp = [&](const PointerEvent&) { ++ups; };
    PointerInput::Instance().Down(Px({0, 0}));
    b->Destroy();
    Node::FlushDestroyed();
    PointerInput::Instance().Up(Px({0, 0}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ups, 0);
}

TEST_F(SceneTest, TogglesFlipAndRadioGroupsKeepOneOn) {
    std::vector<Toggle*> t;
    std::vector<std::string> heard;
    for (int i = 0; i < 3; ++i) {
        auto* tg = root_.Add<Toggle>("t" + std::to_string(i));
        tg->Add<Picture>("Checkmark")->SetActive(false);
        tg->SetGroup(1);
        tg->SetPosition(i * 200.0f, 0);
        tg->AddValueListener([&heard, i](bool on) { heard.push_back(std::to_string(i) + (on ? "+" : "-")); });
        t.push_back(tg);
    }
    t[0]->SetIsOn(true, false);
    EXPECT_TRUE(heard.empty()) << "a silent set tells no one";
    EXPECT_TRUE(t[0]->Find("Checkmark")->ActiveSelf());

    Tap({200, 0});
    EXPECT_FALSE(t[0]->IsOn());
    EXPECT_TRUE(t[1]->IsOn());
    EXPECT_FALSE(t[0]->Find("Checkmark")->ActiveSelf());
    EXPECT_TRUE(t[1]->Find("Checkmark")->ActiveSelf());
    EXPECT_EQ(heard, (std::vector<std::string>{"0-", "1+"}));

    heard.clear();
    Tap({200, 0});
    EXPECT_TRUE(t[1]->IsOn()) << "a radio button cannot be clicked off";
    EXPECT_TRUE(heard.empty());

    // Out of the group a toggle flips each click.
    t[2]->SetGroup(0);
    Tap({400, 0});
    Tap({400, 0});
    EXPECT_FALSE(t[2]->IsOn());
    EXPECT_TRUE(t[1]->IsOn());
    EXPECT_EQ(heard, (std::vector<std::string>{"2+", "2-"}));
}

TEST_F(SceneTest, ScrollViewDragsWithinItsContent) {
    auto* view = root_.Add<ScrollView>("list", false);
    view->SetSize(300, 400);
    view->SetContentSize(1000);
    std::vector<std::string> events;
    view->onScrollBeginDrag = [&] { events.push_back("begin"); };
    view->onScrollEndDrag = [&] { events.push_back("end"); };
    float lastValue = -1;
    view->onValueChanged = [&](float v) { lastValue = v; };
    ASSERT_NE(view->Find("content"), nullptr);
    EXPECT_FLOAT_EQ(view->Overflow(), 600);
    EXPECT_FLOAT_EQ(view->NormalizedPosition(), 0);
    // At the start the content's top edge lines up with the view's.
    EXPECT_NEAR(WorldBox(*view->Content()).y1, 200, 1e-3);

    auto& in = PointerInput::Instance();
    in.Down(Px({0, 0}));
    in.Move(Px({0, 5}));
    EXPECT_TRUE(events.empty()) << "below the drag threshold nothing scrolls";
    in.Move(Px({0, 150}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(view->IsDragging());
    EXPECT_NEAR(view->NormalizedPosition(), 150.0f / 600, 1e-4) << "dragging up shows what lies below";
    EXPECT_NEAR(lastValue, 150.0f / 600, 1e-4);
    in.Move(Px({0, 5000}));
    EXPECT_FLOAT_EQ(view->NormalizedPosition(), 1) << "clamped at the end";
    in.Move(Px({0, -5000}));
    EXPECT_FLOAT_EQ(view->NormalizedPosition(), 0) << "clamped at the start";
    in.Up(Px({0, -5000}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(view->IsDragging());

    view->SetNormalizedPosition(0.5f);
    EXPECT_NEAR(view->Content()->Position().y, 300, 1e-3);
    view->SetContentSize(200);
    EXPECT_FLOAT_EQ(view->NormalizedPosition(), 0) << "content that fits does not scroll";
    EXPECT_FLOAT_EQ(view->Content()->Position().y, 0);
}

TEST_F(SceneTest, ScrollViewTakesTheDragFromAButtonInside) {
    auto* view = root_.Add<ScrollView>("row", true);
    view->SetSize(400, 100);
    view->SetScale(0.5f);  // as a popup scaled by the screen factor
    view->SetContentSize(1200);
    auto* item = view->Content()->Add<Button>("item");
    item->SetAnchors({0, 0.5f}, {0, 0.5f});
    item->SetPosition(60, 0);
    item->SetSize(100, 80);
    int clicks = 0;
    item->AddListener([&] { ++clicks; });

    // The item sits at local x 60 - 200 = -140, canvas -70.
    auto& in = PointerInput::Instance();
    in.Down(Px({-70, 0}));
    EXPECT_TRUE(item->IsPressed());
    in.Move(Px({-120, 0}));
    EXPECT_FALSE(item->IsPressed()) << "the drag released the button";
    in.Up(Px({-120, 0}));
    EXPECT_EQ(clicks, 0);
    // 50 canvas units on a view at half scale is 100 of its own.
    EXPECT_NEAR(view->NormalizedPosition(), 100.0f / 800, 1e-4) << "dragging left shows what lies to the right";

    // An item scrolled out of the view cannot be tapped through the clipping.
    view->SetNormalizedPosition(1);
    EXPECT_EQ(PickNode(root_, {-70, 0}), view);
    view->SetNormalizedPosition(0);
    Tap({-70, 0});
    EXPECT_EQ(clicks, 1);
}

// ---- drawing ----

class Recorder : public RenderTarget {
public:
    std::vector<std::string> ops;
    std::vector<float> alphas, scales;
    void DrawPicture(const PictureDraw& d) override {
        ops.push_back("pic " + std::string(d.key));
        alphas.push_back(d.color.a);
        scales.push_back(d.world.ScaleX());
    }
    void DrawText(const TextDraw& d) override {
        ops.push_back("text " + std::string(d.text));
        alphas.push_back(d.color.a);
        scales.push_back(d.world.ScaleX());
    }
    void DrawRect(const Affine& w, Rect, Color c) override {
        ops.push_back("rect");
        alphas.push_back(c.a);
        scales.push_back(w.ScaleX());
    }
    void PushClip(Rect) override { ops.push_back("clip"); }
    void PopClip() override { ops.push_back("unclip"); }
};

TEST_F(SceneTest, DrawingWalksTheTreeInOrderWithGroupAlpha) {
    auto* dim = root_.Add<Picture>("dim");
    dim->SetColor(Color(0, 0, 0, 0.5f));
    auto* panel = root_.Add<Picture>("panel", "ui/panel");
    panel->SetGroupAlpha(0.5f);
    panel->SetColor(Color(1, 1, 1, 0.8f));
    auto* button = panel->Add<Button>("ok", "ui/ok");
    button->Add<Label>("Text", "OK");
    panel->Add<Picture>("hidden", "ui/hidden")->SetActive(false);
    auto* list = root_.Add<ScrollView>("list");
    list->SetPosition(400, 0);
    list->Content()->Add<Picture>("row", "ui/row");

    PointerInput::Instance().Down(Px({0, 0}));  // hold the button
    Recorder r;
    DrawTree(root_, r, Affine{});
    PointerInput::Instance().Cancel();
    EXPECT_EQ(r.ops, (std::vector<std::string>{"rect", "pic ui/panel", "pic ui/ok", "text OK", "clip", "pic ui/row",
                                               "unclip"}));
    EXPECT_FLOAT_EQ(r.alphas[0], 0.5f);
    EXPECT_FLOAT_EQ(r.alphas[1], 0.4f) << "own colour alpha times group alpha";
    EXPECT_FLOAT_EQ(r.alphas[2], 0.5f) << "the group alpha reaches children; the parent's colour does not";
    EXPECT_NEAR(r.scales[2], 0.95f, 1e-5) << "a held button draws smaller";
    EXPECT_NEAR(r.scales[3], 0.95f, 1e-5) << "and so does its text";
    EXPECT_FLOAT_EQ(button->WorldColor().a, 0.5f);
}

// ---- scenes ----

struct SceneLog {
    std::vector<std::string> lines;
    bool timerRan = false;
};
SceneLog g_sceneLog;

class FirstScene : public Scene {
public:
    void Start() override {
        g_sceneLog.lines.push_back("first start " + Name());
        Node* w = Add<Node>("widget");
        w->AddChild(std::make_unique<LoggingNode>());
        Scheduler::Current().After(1, [] { g_sceneLog.timerRan = true; }, this);
        Scheduler::Current().After(1, [] { g_sceneLog.timerRan = true; }, w);
    }
    struct LoggingNode : Node {
        LoggingNode() : Node("leaf") {}
        void OnDestroy() override { g_sceneLog.lines.push_back("leaf destroyed"); }
    };
};
class SecondScene : public Scene {
public:
    void Start() override {
        g_sceneLog.lines.push_back("second start");
        SceneManager::Instance().LoadScene("SceneTestFirst");  // queued, not applied inside Start
    }
};
SceneRegistrar<FirstScene> g_first("SceneTestFirst");
SceneRegistrar<SecondScene> g_second("SceneTestSecond");

TEST_F(SceneTest, SceneChangesAreQueuedAndLeavingEndsTheScenesObjects) {
    auto& sm = SceneManager::Instance();
    sm.Clear();
    g_sceneLog = {};
    const int loads = sm.LoadCount();

    sm.LoadScene("SceneTestFirst");
    EXPECT_EQ(sm.Current(), nullptr) << "nothing happens until ApplyPending";
    EXPECT_TRUE(sm.HasPending());
    EXPECT_TRUE(sm.ApplyPending());
    ASSERT_NE(sm.Current(), nullptr);
    EXPECT_EQ(sm.CurrentName(), "SceneTestFirst");
    EXPECT_NE(sm.Current()->Find("widget/leaf"), nullptr);
    EXPECT_FLOAT_EQ(sm.Current()->Size().x, 1280);

    sm.LoadScene("SceneTestSecond");
    EXPECT_TRUE(sm.ApplyPending());
    EXPECT_EQ(sm.CurrentName(), "SceneTestSecond");
    EXPECT_TRUE(sm.HasPending()) << "Start's own LoadScene waits for the next call";
    sched_.RunFor(2);
    EXPECT_FALSE(g_sceneLog.timerRan) << "the old scene's timers ended with it";
    EXPECT_EQ(sched_.PendingCount(), 0u);
    EXPECT_TRUE(sm.ApplyPending());
    EXPECT_EQ(sm.CurrentName(), "SceneTestFirst");
    EXPECT_EQ(g_sceneLog.lines, (std::vector<std::string>{"first start SceneTestFirst", "leaf destroyed",
                                                          "second start", "first start SceneTestFirst"}));
    EXPECT_EQ(sm.LoadCount(), loads + 3);

    SetLogQuiet(true);
    sm.LoadScene("NoSuchScene");
    EXPECT_FALSE(sm.ApplyPending());
    SetLogQuiet(false);
    EXPECT_EQ(sm.CurrentName(), "SceneTestFirst") << "an unknown name keeps the current scene";
    EXPECT_FALSE(sm.HasPending());

    sm.LoadScene("SceneTestSecond");
    SetLogQuiet(true);
    sm.LoadScene("");
    SetLogQuiet(false);
    EXPECT_TRUE(sm.HasPending()) << "an empty name does not cancel the change already queued";
    EXPECT_TRUE(sm.ApplyPending());
    EXPECT_EQ(sm.CurrentName(), "SceneTestSecond");
    EXPECT_TRUE(sm.ApplyPending());  // the change its Start queued

    sm.Clear();
    EXPECT_EQ(sm.Current(), nullptr);
    EXPECT_EQ(g_sceneLog.lines.back(), "leaf destroyed");
    sched_.RunFor(2);
    EXPECT_FALSE(g_sceneLog.timerRan);
}

TEST_F(SceneTest, CanvasIs1280WideAndMapsScreenPixels) {
    auto& sm = SceneManager::Instance();
    struct Case {
        int w, h;
        float canvasH;
        Vec2 px, canvas;
    };
    const Case cases[] = {
        {1280, 720, 720, {0, 0}, {-640, 360}},
        {1280, 720, 720, {640, 360}, {0, 0}},
        {2560, 1440, 720, {2560, 1440}, {640, -360}},
        {2340, 1080, 1280.0f * 1080 / 2340, {1170, 0}, {0, 1280.0f * 1080 / 2340 / 2}},
        {1024, 768, 960, {0, 768}, {-640, -480}},
    };
    for (const Case& c : cases) {
        sm.SetScreenSize(c.w, c.h);
        EXPECT_FLOAT_EQ(sm.CanvasSize().x, 1280);
        EXPECT_NEAR(sm.CanvasSize().y, c.canvasH, 1e-3) << c.w << "x" << c.h;
        Vec2 got = sm.ScreenToCanvas(c.px);
        EXPECT_NEAR(got.x, c.canvas.x, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(got.y, c.canvas.y, 1e-3) << c.w << "x" << c.h;
        Vec2 back = sm.CanvasToScreen(got);
        EXPECT_NEAR(back.x, c.px.x, 1e-3);
        EXPECT_NEAR(back.y, c.px.y, 1e-3);
    }
    sm.SetScreenSize(0, 0);
    EXPECT_NEAR(sm.CanvasSize().y, 960, 1e-3) << "a zero-sized (minimised) window keeps the last layout";
    sm.SetScreenSize(1280, 720);
}

TEST(ScreenFit, WideScreensShrinkToFitTheHeight) {
    struct Case {
        float w, h, want;
    };
    const Case cases[] = {
        {2340, 1080, 0.82051f},  // 1080 * 1280 / (2340 * 720)
        {1280, 720, 1},
        {1024, 768, 1},
        {1282, 720, 1280.0f / 1282},
        {2000, 1000, 1000.0f * 1280 / (2000 * 720)},
        {0, 0, 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(ScreenFitFactor({c.w, c.h}), c.want, 1e-5) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace engine
