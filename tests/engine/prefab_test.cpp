// Prefabs built from layout files: the tree, its fields and classes, nested prefabs, errors that name the file
// and position, and the walk over every registered prefab of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/res/Resources.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Widgets.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/util/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

using fixtures::LogCapture;

// Which prefab roots were told they are built, in order.
std::vector<std::string> g_built;

// A popup class: it finds its children when built, as every popup of the game does.
class WinLayer : public Node {
public:
    // Lookups are paths relative to this prefab's root, so they need the whole tree to exist
    // before OnBuilt runs. A missing button is only logged and the build still succeeds;
    // CheckPrefab relies on that log line to notice a layout that does not fit its class.
    void OnBuilt() override {
        g_built.push_back("WinLayer");
        play = FindAs<Button>("bg/play");
        coins = Find("bg/coins");
        hadParent = Parent() != nullptr;
        if (!play) LogError("WinLayer: no bg/play");
    }
    Button* play = nullptr;
    // Plain pointers into the tree, which owns the nodes: they are good only while the popup's
    // children live.
    Node* coins = nullptr;
    // Taken inside OnBuilt, so a test can tell afterwards that the root was already attached to
    // its parent at that moment, not merely later.
    bool hadParent = false;
};
class CoinBar : public Picture {
public:
    // "num" is looked up from this node, not from the outer popup, so the same code works for a
    // standalone bar and for one nested under another name, such as bg/coins.
    void OnBuilt() override {
        g_built.push_back("CoinBar");
        label = FindAs<Label>("num");
    }
    Label* label = nullptr;
};
// A class that throws away a child its layout declares: the registry walk must notice.
class Careless : public Node {
public:
    // The result of Find is used unchecked, so a layout built with this class must declare a child
    // named "keep".
    void OnBuilt() override { Find("keep")->Destroy(); }
};
// These register at static initialisation, before a test runs, and stay registered for the whole
// program. The shared "PrefabTest/" prefix is what lets the walk over the game's prefabs leave
// them out. Broken is tied to plain Node so that a layout with another root type contradicts it,
// and NoPlay reuses WinLayer so that a layout without the button makes it log.
PrefabRegistrar<WinLayer> g_winReg("PrefabTest/WinLayer");
PrefabRegistrar<CoinBar> g_coinReg("PrefabTest/CoinBar");
PrefabRegistrar<Careless> g_carelessReg("PrefabTest/Careless");
PrefabRegistrar<Node> g_brokenReg("PrefabTest/Broken");
PrefabRegistrar<WinLayer> g_noPlayReg("PrefabTest/NoPlay");

// Its numbers and names are repeated in the expectations of the tests below, so change both
// together. The "_note" key must be accepted although a misspelt key is an error. One CoinBar is
// renamed by its including node and the other has no name there, and both toggles declare a
// checkmark that contradicts their state, so the build has something to correct.
const char* kWinLayer = R"({
  "name": "WinLayer",
  "stretch": true,
  "_note": "the popup behind the win screen",
  "children": [
    {"name": "dim", "type": "Picture", "stretch": true, "color": "#000000B3", "raycast": true},
    {"name": "bg", "type": "Picture", "picture": "ui/panel", "size": [600, 400], "slice": 24, "scale": 0.9,
     "children": [
       {"name": "title", "type": "Label", "text": "Level 12", "fontSize": 40, "color": [1, 0.9, 0.2],
        "outlineColor": "#402000", "outlineWidth": 3, "align": "left", "valign": "top", "wrap": true,
        "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [-40, 60], "position": [0, -20]},
       {"name": "star", "type": "Picture", "picture": "ui/star", "nativeSize": true, "rotation": 15,
        "flipX": true, "alphaHit": 0.1, "alpha": 0.5, "active": false},
       {"name": "bar", "type": "Picture", "picture": "ui/bar", "fillMethod": "radial360", "fillOrigin": 2,
        "fillAmount": 0.25, "anchor": [0, 0], "pivot": [0, 0], "position": [10, 10], "size": [200, 20]},
       {"name": "play", "type": "Button", "picture": "ui/btn_green", "position": [0, -120], "size": [220, 90],
        "children": [{"name": "Text", "type": "Label", "text": "Play"}]},
       {"name": "close", "type": "Button", "interactable": false, "groupAlpha": 0.5},
       {"name": "coins", "prefab": "PrefabTest/CoinBar", "position": [0, 150],
        "children": [{"name": "extra", "type": "Node"}]},
       {"prefab": "PrefabTest/CoinBar"},
       {"name": "music", "type": "Toggle", "isOn": true, "group": 2,
        "children": [{"name": "Checkmark", "type": "Picture", "active": false}]},
       {"name": "sound", "type": "Toggle", "group": 2,
        "children": [{"name": "Checkmark", "type": "Picture"}]},
       {"name": "list", "type": "ScrollView", "horizontal": true, "size": [400, 100], "clip": true,
        "children": [
          {"name": "content", "size": [1200, 0], "children": [{"name": "item0", "type": "Button"}]},
          {"name": "frame", "type": "Picture"}
        ],
        "scrollPosition": 0.5}
     ]}
  ]
})";

// Has no position of its own; the including node supplies one. The root name "CoinBar" is what an
// unnamed inclusion ends up with in the tree.
const char* kCoinBar = R"({
  "name": "CoinBar", "type": "Picture", "picture": "ui/coinbar", "size": [180, 50],
  "children": [{"name": "num", "type": "Label", "text": "0", "fontSize": 30}]
})";

class PrefabTest : public ::testing::Test {
protected:
    // Resource root, data folder, current scheduler and g_built are global, so each test sets them
    // afresh. The roots point into the temporary folder before a layout is written or read there.
    void SetUp() override {
        Resources::SetRoot(dir_ / "resources");
        SetDataDir(dir_ / "data");
        Resources::ClearCache();
        Scheduler::SetCurrent(&sched_);
        g_built.clear();
        Write("PrefabTest/WinLayer", kWinLayer);
        Write("PrefabTest/CoinBar", kCoinBar);
        // The star node asks for its native size, so it needs a real picture to measure: 64 x 32
        // here. The other pictures are named in layouts without a file behind them.
        WriteFile("resources/ui/star.svg", "<svg width=\"64\" height=\"32\"/>");
        parent_.SetSize(1280, 720);
    }
    // Nodes go first, while the scheduler they were built under is still current. The global
    // pointer is then cleared because sched_ dies with the fixture, and the resource root is reset
    // so that later tests do not look into a deleted folder.
    void TearDown() override {
        parent_.DestroyChildren();
        Node::FlushDestroyed();
        Scheduler::SetCurrent(nullptr);
        Resources::SetRoot({});
        Resources::ClearCache();
    }
    // Clearing the cache after each write lets a test replace a layout halfway through and have
    // the next build read the new text.
    void WriteFile(const fs::path& rel, const std::string& text) {
        tmp_.Write(rel, text);
        Resources::ClearCache();
    }
    // Takes a prefab path, not a file path: "PrefabTest/Bad" is written to
    // resources/PrefabTest/Bad.json.
    void Write(const std::string& prefab, const std::string& text) {
        WriteFile("resources/" + prefab + ".json", text);
    }
    // Member order matters: dir_ refers into tmp_, so tmp_ must be declared before it. parent_
    // comes after sched_ and is therefore destroyed before it.
    fixtures::TempDir tmp_{"prefab"};
    const fs::path& dir_ = tmp_.Path();
    Scheduler sched_;
    Node parent_{"Canvas"};
};

TEST_F(PrefabTest, BuildsTheLayoutTreeWithItsClassesAndFields) {
    std::string err;
    auto* win = Prefabs::InstantiateAs<WinLayer>("PrefabTest/WinLayer", &parent_, &err);
    ASSERT_NE(win, nullptr) << err;
    EXPECT_EQ(win->Parent(), &parent_);
    EXPECT_EQ(win->Name(), "WinLayer");
    // OnBuilt ran once per prefab root, inner ones first, with the tree in place under its parent.
    EXPECT_EQ(g_built, (std::vector<std::string>{"CoinBar", "CoinBar", "WinLayer"}));
    EXPECT_TRUE(win->hadParent);
    EXPECT_EQ(win->play, win->Find("bg/play"));
    // The comparison above would also hold for two null pointers, so the button's presence is
    // asserted separately.
    ASSERT_NE(win->play, nullptr);
    EXPECT_EQ(win->coins, win->Find("bg/coins"));

    EXPECT_EQ(win->Size().x, 1280) << "stretched over its parent";
    auto* dim = win->FindAs<Picture>("dim");
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(dim->RaycastTarget());
    // Eight hex digits carry alpha in the last pair: B3 is 179, so alpha is 179 / 255, about 0.70.
    EXPECT_NEAR(dim->GetColor().a, 0xB3 / 255.0f, 1e-6);
    EXPECT_EQ(dim->Key(), "");

    auto* bg = win->FindAs<Picture>("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->Key(), "ui/panel");
    EXPECT_EQ(bg->Size(), Vec2(600, 400));
    EXPECT_EQ(bg->SliceBorder(), 24);
    EXPECT_EQ(bg->Scale(), Vec2(0.9f, 0.9f));

    auto* title = win->FindAs<Label>("bg/title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), "Level 12");
    EXPECT_EQ(title->FontSize(), 40);
    // The layout gives three components; alpha defaults to 1.
    EXPECT_EQ(title->GetColor(), Color(1, 0.9f, 0.2f, 1));
    EXPECT_EQ(title->OutlineColor(), Color::Hex(0x402000));
    EXPECT_EQ(title->OutlineWidth(), 3);
    EXPECT_EQ(title->GetHAlign(), HAlign::Left);
    EXPECT_EQ(title->GetVAlign(), VAlign::Top);
    EXPECT_TRUE(title->Wrap());
    // The anchors span the parent's full width, so the x size is an offset from it: 600 - 40 =
    // 560. Vertically both anchors sit at 1, so 60 is the height itself.
    EXPECT_EQ(title->Size(), Vec2(560, 60)) << "top band 40 narrower than the panel";
    // The panel is 400 high around its centre, so its top edge is at local y 200, and the title's
    // pivot lies 20 below that, at 180. Comparing in world space puts the panel's 0.9 scale on
    // both sides.
    EXPECT_NEAR(title->LocalToWorld({0, 0}).y, bg->LocalToWorld({0, 180}).y, 1e-3) << "pivot 20 below the top";

    auto* star = win->FindAs<Picture>("bg/star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->Size(), Vec2(64, 32)) << "native size from the SVG";
    // Find also returns inactive nodes; otherwise the assertion on star above would have failed.
    EXPECT_FALSE(star->ActiveSelf());
    EXPECT_EQ(star->Rotation(), 15);
    EXPECT_TRUE(star->FlipX());
    EXPECT_FLOAT_EQ(star->AlphaHitThreshold(), 0.1f);
    // A separate "alpha" key sets the colour's alpha without a "color" key.
    EXPECT_FLOAT_EQ(star->GetColor().a, 0.5f);

    auto* bar = win->FindAs<Picture>("bg/bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetFillMethod(), FillMethod::Radial360);
    EXPECT_EQ(bar->FillOrigin(), 2);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.25f);
    EXPECT_EQ(bar->AnchorMin(), Vec2(0, 0));
    EXPECT_EQ(bar->Pivot(), Vec2(0, 0));

    EXPECT_EQ(win->FindAs<Label>("bg/play/Text")->Text(), "Play");
    auto* close = win->FindAs<Button>("bg/close");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->Interactable());
    EXPECT_FLOAT_EQ(close->GroupAlpha(), 0.5f);

    // Nested prefabs: the class of their own path, renamed and moved by the including node, extra children kept.
    auto* coins = win->FindAs<CoinBar>("bg/coins");
    ASSERT_NE(coins, nullptr);
    // The picture comes from the nested layout while the position below comes from the including
    // node: the two are merged, and the includer decides placement.
    EXPECT_EQ(coins->Key(), "ui/coinbar");
    EXPECT_EQ(coins->Position(), Vec2(0, 150));
    EXPECT_EQ(coins->label, coins->Find("num"));
    EXPECT_NE(coins->Find("extra"), nullptr);
    EXPECT_NE(win->FindAs<CoinBar>("bg/CoinBar"), nullptr) << "an unnamed nested prefab keeps its own name";

    auto* music = win->FindAs<Toggle>("bg/music");
    auto* sound = win->FindAs<Toggle>("bg/sound");
    ASSERT_TRUE(music && sound);
    EXPECT_TRUE(music->IsOn());
    EXPECT_FALSE(sound->IsOn());
    EXPECT_EQ(music->Group(), 2);
    // The layout says the opposite for both checkmarks: inactive under the toggle that is on,
    // active under the one that is off. The toggle's state has to win over the declared "active".
    EXPECT_TRUE(music->Find("Checkmark")->ActiveSelf()) << "the checkmark follows the state";
    EXPECT_FALSE(sound->Find("Checkmark")->ActiveSelf());

    auto* list = win->FindAs<ScrollView>("bg/list");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Horizontal());
    // The child named "content" becomes the scrolled node, while "frame" stays an ordinary child
    // beside it.
    EXPECT_EQ(list->Content(), list->Find("content"));
    EXPECT_NE(list->Find("content/item0"), nullptr);
    EXPECT_NE(list->Find("frame"), nullptr);
    // With horizontal scrolling the content's x size counts: 1200, not its height of 0.
    EXPECT_FLOAT_EQ(list->ContentSize(), 1200);
    EXPECT_FLOAT_EQ(list->NormalizedPosition(), 0.5f);
}

// With no registered class the root's type is taken from the layout, and with no "name" the root
// is called after the last part of its path, "noadtxt".
TEST_F(PrefabTest, AnUnregisteredLayoutBuildsPlainNodesOfItsType) {
    Write("Prefabs/noadtxt", R"({"type": "Picture", "picture": "ui/toast",
                                 "children": [{"name": "Text", "type": "Label", "text": "No video"}]})");
    Node* toast = Prefabs::Instantiate("Prefabs/noadtxt", nullptr);
    ASSERT_NE(toast, nullptr);
    std::unique_ptr<Node> owned(toast);  // a detached root belongs to the caller
    EXPECT_EQ(toast->Name(), "noadtxt");
    EXPECT_EQ(toast->Parent(), nullptr);
    ASSERT_NE(dynamic_cast<Picture*>(toast), nullptr);
    EXPECT_EQ(toast->FindAs<Label>("Text")->Text(), "No video");
}

// A file at Resources/<path>.json in the data folder wins over the shipped one, yet the registered
// class is still used. An edited layout must therefore keep the child names the class looks up,
// here "num".
TEST_F(PrefabTest, TheDataFolderOverridesALayout) {
    WriteFile("data/Resources/PrefabTest/CoinBar.json",
              R"({"type": "Picture", "children": [{"name": "num", "type": "Label", "text": "edited"}]})");
    auto* bar = Prefabs::InstantiateAs<CoinBar>("PrefabTest/CoinBar", &parent_);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->label->Text(), "edited");
}

TEST_F(PrefabTest, MalformedJsonIsReportedWithFileAndPosition) {
    Write("PrefabTest/WinLayer", "{\n  \"name\": \"WinLayer\",\n  \"children\": [\n    {\"name\": \"bg\",}\n  ]\n}");
    LogCapture log;
    std::string err;
    EXPECT_EQ(Prefabs::Instantiate("PrefabTest/WinLayer", &parent_, &err), nullptr);
    EXPECT_NE(err.find((dir_ / "resources/PrefabTest/WinLayer.json").string()), std::string::npos) << err;
    EXPECT_NE(err.find("line 4, column 19"), std::string::npos) << err;
    EXPECT_EQ(parent_.ChildCount(), 0u);
    // SetUp emptied the list, so an entry here would mean that OnBuilt ran for a layout that never
    // parsed.
    EXPECT_TRUE(g_built.empty());
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors().back().find("line 4, column 19"), std::string::npos) << log.Errors().back();
    EXPECT_NE(log.Errors().back().find("PrefabTest/WinLayer"), std::string::npos);

    // A nested layout's syntax error names the nested file.
    Write("PrefabTest/WinLayer", R"({"children": [{"name": "coins", "prefab": "PrefabTest/CoinBar"}]})");
    // The comma between the two pairs is missing. The outer layout is valid, so the message must
    // name CoinBar.json and not the file the build started from.
    Write("PrefabTest/CoinBar", "{\"name\": \"CoinBar\" \"type\": \"Picture\"}");
    EXPECT_EQ(Prefabs::Instantiate("PrefabTest/WinLayer", &parent_, &err), nullptr);
    // The position is where the unexpected token ends: the second key's closing quote.
    EXPECT_NE(err.find("CoinBar.json: line 1, column 25"), std::string::npos) << err;
}

TEST_F(PrefabTest, WrongFieldsAreReportedByNodePathAndKey) {
    // One layout with a single fault, and the pieces of text that must all appear in its error
    // message.
    struct Case {
        const char* layout;
        std::vector<const char*> mentions;
    };
    // Most of these roots have no name, so they take "Bad" from the file name, and the expected
    // node paths begin with it. To add a case, give it exactly one fault, since the loop below
    // expects exactly one logged error.
    const std::vector<Case> cases = {
        {R"({"name": "Bad", "children": [{"name": "bg", "children": [{"name": "play", "type": "Button", "size": "big"}]}]})",
         {"Bad/bg/play", "\"size\"", "[x, y]"}},
        {R"({"children": [{"name": "dim", "type": "Picture", "color": "#12345"}]})", {"Bad/dim", "\"color\""}},
        {R"({"children": [{"name": "t", "type": "Label", "fontSize": "40"}]})", {"Bad/t", "\"fontSize\"", "number"}},
        {R"({"children": [{"name": "b", "type": "Button", "interactable": 1}]})", {"Bad/b", "\"interactable\""}},
        {R"({"children": [{"name": "s", "type": "Sprite"}]})", {"Bad/s", "unknown \"type\" Sprite"}},
        {R"({"children": [{"name": "s", "type": "Picture", "positon": [0, 0]}]})", {"Bad/s", "unknown key \"positon\""}},
        {R"({"children": [{"name": "s", "type": "Picture", "text": "not a label"}]})", {"Bad/s", "\"text\""}},
        {R"({"children": [{"type": "Picture"}]})", {"Bad", "without a \"name\""}},
        {R"({"children": {"name": "x"}})", {"Bad", "\"children\""}},
        {R"({"children": [{"name": "a/b"}]})", {"Bad/a/b", "'/'"}},
        {R"({"children": [{"name": "bar", "type": "Picture", "fillMethod": "diagonal"}]})",
         {"Bad/bar", "\"fillMethod\" must be \"horizontal\", \"vertical\" or \"radial360\""}},
        {R"({"children": [{"name": "t", "type": "Label", "valign": "center"}]})",
         {"Bad/t", "\"valign\" must be \"top\", \"middle\" or \"bottom\""}},
        {R"({"children": [{"name": "t", "type": "Toggle", "group": 1.5}]})", {"Bad/t", "\"group\""}},
        {R"({"children": [{"name": "l", "type": "ScrollView", "children": [{"name": "content", "position": [0, 9]}]}]})",
         {"Bad/l/content", "\"position\""}},
        {R"({"children": [{"name": "me", "prefab": "PrefabTest/Bad"}]})", {"includes itself", "PrefabTest/Bad -> PrefabTest/Bad"}},
        {R"({"children": [{"name": "x", "prefab": "PrefabTest/Nowhere"}]})", {"Bad.json", "PrefabTest/Nowhere"}},
        {R"({"children": [{"name": "x", "prefab": "../secret"}]})", {"../secret"}},
        {R"({"children": [{"name": "x", "prefab": 5}]})", {"Bad/x", "\"prefab\""}},
        {R"([{"name": "x"}])", {"Bad.json", "one JSON object"}},
        {R"({"name": 7})", {"Bad.json", "\"name\""}},
    };
    for (const Case& c : cases) {
        Write("PrefabTest/Bad", c.layout);
        // A new capture for each case keeps the count below to the errors of this one build.
        LogCapture log;
        std::string err;
        EXPECT_EQ(Prefabs::Instantiate("PrefabTest/Bad", &parent_, &err), nullptr) << c.layout;
        for (const char* m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << "want " << m << " in: " << err;
        EXPECT_NE(err.find("Bad.json"), std::string::npos) << "names the file: " << err;
        // One failure gives one log line, however deep in the tree the faulty node sits.
        EXPECT_EQ(log.Errors().size(), 1u) << c.layout;
    }
    EXPECT_EQ(parent_.ChildCount(), 0u) << "a failed layout builds nothing";

    // Absurd nesting is refused rather than run down the stack.
    std::string deep;
    // The opened objects and arrays are all closed again, so the text is valid JSON and depth is
    // the sole reason to refuse it.
    for (int i = 0; i < 5000; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    Write("PrefabTest/Bad", deep);
    {
        LogCapture log;
        std::string err;
        EXPECT_EQ(Prefabs::Instantiate("PrefabTest/Bad", &parent_, &err), nullptr);
        EXPECT_NE(err.find("nested too deeply"), std::string::npos) << err.substr(0, 200);
        // Listing the paths has to stop early too. Each level holds one node, so without a depth
        // limit the list would grow to thousands of entries instead of at most 70.
        EXPECT_LE(Prefabs::DeclaredPaths("PrefabTest/Bad").size(), 70u);
    }

    // A registered class whose type differs from the layout's root, and a nested prefab inside a layout that
    // fails later: nothing is built, so no OnBuilt runs.
    Write("PrefabTest/Broken", R"({"type": "Button"})");
    // The CoinBar comes first and is sound by itself; the bad size comes after it. If nodes were
    // built while the layout was still being checked, CoinBar's OnBuilt would already have left
    // its name in g_built, which the check below expects to be empty.
    Write("PrefabTest/Bad", R"({"children": [{"name": "c", "prefab": "PrefabTest/CoinBar"}, {"name": "z", "size": 1}]})");
    LogCapture log;
    std::string err;
    EXPECT_EQ(Prefabs::Instantiate("PrefabTest/Broken", &parent_, &err), nullptr);
    EXPECT_NE(err.find("registered"), std::string::npos) << err;
    EXPECT_EQ(Prefabs::Instantiate("PrefabTest/Bad", &parent_, &err), nullptr);
    EXPECT_NE(err.find("Bad/z"), std::string::npos) << err;
    EXPECT_TRUE(g_built.empty());
    // This path has neither a registered class nor a layout file.
    EXPECT_EQ(Prefabs::Instantiate("PrefabTest/NotThere", &parent_, &err), nullptr);
    EXPECT_NE(err.find("PrefabTest/NotThere"), std::string::npos) << err;
}

TEST_F(PrefabTest, DeclaredPathsListEveryNamedNode) {
    // Paths start below the root, so "dim" has no "WinLayer/" in front. Nested prefabs are
    // expanded under the name they get in the tree: bg/coins/num for the renamed one,
    // bg/CoinBar/num for the unnamed one, and the includer's extra child is listed beside the
    // prefab's own.
    std::vector<std::string> paths = Prefabs::DeclaredPaths("PrefabTest/WinLayer");
    for (const char* want : {"dim", "bg", "bg/title", "bg/play/Text", "bg/coins", "bg/coins/num", "bg/coins/extra",
                             "bg/CoinBar/num", "bg/music/Checkmark", "bg/list/content/item0", "bg/list/frame"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), want), paths.end()) << want;
    // An empty list alone could also mean a layout without children, so the error text is what
    // tells a failed load apart. CheckPrefab reads it the same way.
    std::string err;
    EXPECT_TRUE(Prefabs::DeclaredPaths("PrefabTest/Missing", &err).empty());
    EXPECT_FALSE(err.empty());
}

// ---- every prefab of the game ----

// Builds one prefab headless, lets its opening animations run, and lists what is wrong: it does not build, it
// logs errors, or a child its layout declares is missing once it is built.
std::vector<std::string> CheckPrefab(const std::string& path) {
    std::vector<std::string> problems;
    // A scheduler per prefab keeps timers and animations of one from running during the check of
    // the next. It replaces the fixture's scheduler, and none is current after the return, so a
    // caller that needs one must set it again.
    Scheduler sched;
    Scheduler::SetCurrent(&sched);
    {
        // The inner scope ends the canvas and the log capture before the scheduler is taken away.
        LogCapture log;
        Node canvas("Canvas");
        canvas.SetSize(1280, 720);
        std::string err;
        Node* root = Prefabs::Instantiate(path, &canvas, &err);
        const bool built = root != nullptr;
        if (!built) {
            problems.push_back(path + ": " + err);
        } else {
            // Three seconds of virtual time, then the flush, then the search: a child destroyed in
            // OnBuilt or by an opening animation has to be gone from the tree before the declared
            // paths are compared with it.
            sched.RunFor(3);
            Node::FlushDestroyed();
            std::string derr;
            for (const std::string& child : Prefabs::DeclaredPaths(path, &derr))
                if (!root->Find(child)) problems.push_back(path + ": declared child \"" + child + "\" is missing");
            if (!derr.empty()) problems.push_back(path + ": " + derr);
        }
        // The tree is torn down before the log is read, so errors logged during destruction count
        // as problems too.
        canvas.DestroyChildren();
        Node::FlushDestroyed();
        for (auto& line : log.Errors())  // the build error itself is listed already
            if (built || line.find(err) == std::string::npos) problems.push_back(path + " logged: " + line);
    }
    Scheduler::SetCurrent(nullptr);
    return problems;
}

// One sound prefab and three broken in different ways: a child destroyed after the build, an error
// logged by a class whose tree is complete, and a layout that does not build. Each must give
// exactly one problem; for Broken this also shows that the build error and its log line are not
// both listed.
TEST_F(PrefabTest, TheRegistryWalkCatchesBrokenPrefabs) {
    Write("PrefabTest/Careless", R"({"children": [{"name": "keep"}]})");
    Write("PrefabTest/NoPlay", R"({"children": [{"name": "bg"}]})");
    Write("PrefabTest/Broken", R"({"children": [{"name": "x", "size": [1]}]})");
    EXPECT_TRUE(CheckPrefab("PrefabTest/WinLayer").empty());
    auto careless = CheckPrefab("PrefabTest/Careless");
    ASSERT_EQ(careless.size(), 1u);
    EXPECT_NE(careless[0].find("\"keep\" is missing"), std::string::npos) << careless[0];
    auto noPlay = CheckPrefab("PrefabTest/NoPlay");
    ASSERT_EQ(noPlay.size(), 1u);
    EXPECT_NE(noPlay[0].find("WinLayer: no bg/play"), std::string::npos) << noPlay[0];
    auto broken = CheckPrefab("PrefabTest/Broken");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(broken[0].find("Broken/x"), std::string::npos) << broken[0];
}

// Every registered prefab of the game, and every layout in resources/Prefabs, builds headless with its declared
// children. The list grows as popups are registered.
TEST_F(PrefabTest, EveryGamePrefabBuildsWithItsChildren) {
    // Leaves the temporary resources for the real ones. The data folder still points into the
    // temporary directory, so no edited layout on the machine can override a shipped one.
    const fs::path root = fs::path(SWAPNEST_SOURCE_DIR) / "resources";
    Resources::SetRoot(root);
    Resources::ClearCache();
    // A set, because a registered prefab may also be found as a file under Prefabs; it is then
    // checked once.
    std::set<std::string> paths;
    // The test's own prefabs are skipped, since their layouts exist only in the temporary folder.
    // rfind with position 0 tests for a prefix.
    for (const std::string& p : Prefabs::RegisteredPaths())
        if (p.rfind("PrefabTest/", 0) != 0) paths.insert(p);
    std::error_code ec;
    if (fs::is_directory(root / "Prefabs", ec)) {
        for (auto& e : fs::recursive_directory_iterator(root / "Prefabs", ec)) {
            if (e.is_regular_file() && e.path().extension() == ".json") {
                // Turns a file into a prefab path: <root>/Prefabs/noadtxt.json becomes
                // "Prefabs/noadtxt". generic_string keeps forward slashes on Windows, so the
                // result matches registered paths.
                fs::path rel = fs::relative(e.path(), root);
                rel.replace_extension();
                paths.insert(rel.generic_string());
            }
        }
    }
    // Problems are gathered over all prefabs and reported together, so one run shows every broken
    // prefab instead of stopping at the first.
    std::vector<std::string> problems;
    for (const std::string& p : paths) {
        auto found = CheckPrefab(p);
        problems.insert(problems.end(), found.begin(), found.end());
    }
    std::string all;
    for (auto& p : problems) all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems in " << paths.size() << " prefabs:" << all;
    // Puts the number of prefabs walked into the test report, where an unexpectedly small walk can
    // be seen even though the test passes.
    RecordProperty("prefabs", static_cast<int>(paths.size()));
}

}  // namespace
}  // namespace engine
