// The SDL renderer drawing pictures and labels into an offscreen software renderer, checked pixel by pixel.
#include <SDL_image.h>

#include "PlatformFixtures.h"
#include "engine/app/App.h"
#include "engine/render/Fonts.h"
#include "engine/scene/Widgets.h"

using namespace engine;
using namespace platformtest;

namespace {

class RendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseHeadlessDrivers(); }
    void SetUp() override { WritePictureFixtures(dir_); }
    void TearDown() override { Resources::SetRoot({}); }

    // A picture of `size` centred at canvas (x, y).
    Picture* Add(const std::string& key, float x, float y, float w, float h) {
        Picture* p = root_.Add<Picture>("p", key);
        p->SetPosition(x, y);
        p->SetSize(w, h);
        return p;
    }

    TempDir dir_{"render"};
    Offscreen screen_{200, 200};
    Node root_;
};

TEST_F(RendererTest, RedSvgFillsItsRectangleAndNothingElse) {
    Add("fx/red", 0, 0, 60, 40);  // screen x 70..130, y 80..120
    auto px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(100, 100), 255, 0, 0)) << Str(px->At(100, 100));
    EXPECT_TRUE(Near(px->At(72, 82), 255, 0, 0));
    EXPECT_TRUE(Near(px->At(127, 117), 255, 0, 0));
    EXPECT_TRUE(Near(px->At(66, 100), 0, 0, 0)) << Str(px->At(66, 100));
    EXPECT_TRUE(Near(px->At(100, 76), 0, 0, 0));
    EXPECT_TRUE(Near(px->At(100, 124), 0, 0, 0));
}

// Orientation, mirroring and rotation: the red half of a two-colour picture must land where the transform says.
TEST_F(RendererTest, TransformsPutTheRedHalfWhereTheyShould) {
    struct Case {
        const char* name;
        const char* key;
        float rotation;
        Vec2 scale;
        bool flipX, flipY;
        int redX, redY, blueX, blueY;  // screen pixels, picture 80 x 80 at the centre (60..140)
    } cases[] = {
        {"upright", "fx/topred", 0, {1, 1}, false, false, 100, 70, 100, 130},
        {"flipY", "fx/topred", 0, {1, 1}, false, true, 100, 130, 100, 70},
        {"scale -y", "fx/topred", 0, {1, -1}, false, false, 100, 130, 100, 70},
        {"rotated 90 ccw", "fx/topred", 90, {1, 1}, false, false, 70, 100, 130, 100},
        {"rotated 180", "fx/topred", 180, {1, 1}, false, false, 100, 130, 100, 70},
        {"left red", "fx/leftred", 0, {1, 1}, false, false, 70, 100, 130, 100},
        {"flipX", "fx/leftred", 0, {1, 1}, true, false, 130, 100, 70, 100},
        {"scale -x", "fx/leftred", 0, {-1, 1}, false, false, 130, 100, 70, 100},
        {"rotated -90", "fx/leftred", -90, {1, 1}, false, false, 100, 70, 100, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        Picture* p = root.Add<Picture>("p", c.key);
        p->SetSize(80, 80);
        p->SetRotation(c.rotation);
        p->SetScale(c.scale);
        p->SetFlip(c.flipX, c.flipY);
        auto px = screen_.Draw(root);
        EXPECT_TRUE(Near(px->At(c.redX, c.redY), 255, 0, 0)) << Str(px->At(c.redX, c.redY));
        EXPECT_TRUE(Near(px->At(c.blueX, c.blueY), 0, 0, 255)) << Str(px->At(c.blueX, c.blueY));
    }
}

TEST_F(RendererTest, TintAndAlphaMultiplyTheTexture) {
    Picture* p = Add("fx/white", 0, 0, 60, 60);
    p->SetColor(Color(0, 1, 0, 1));
    auto px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(100, 100), 0, 255, 0)) << Str(px->At(100, 100));
    p->SetColor(Color(1, 1, 1, 0.5f));
    px = screen_.Draw(root_, Color(0, 0, 1, 1));
    EXPECT_TRUE(Near(px->At(100, 100), 128, 128, 128 + 127, 8)) << Str(px->At(100, 100));
    // Group alpha of a parent fades the child too.
    p->SetColor(Color(1, 1, 1, 1));
    root_.SetGroupAlpha(0);
    px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(100, 100), 0, 0, 0));
}

TEST_F(RendererTest, FillAmountCropsFromTheOrigin) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        std::vector<std::pair<int, int>> shown, hidden;  // picture 80 x 80 at 60..140
    } cases[] = {
        {"horizontal from left", FillMethod::Horizontal, 0, 0.5f, {{70, 100}, {95, 100}}, {{105, 100}, {130, 100}}},
        {"horizontal from right", FillMethod::Horizontal, 1, 0.25f, {{135, 100}}, {{115, 100}, {70, 100}}},
        {"vertical from bottom", FillMethod::Vertical, 0, 0.5f, {{100, 130}, {100, 105}}, {{100, 95}, {100, 70}}},
        {"vertical from top", FillMethod::Vertical, 1, 0.5f, {{100, 70}}, {{100, 130}}},
        // A quarter clockwise from the top is the top-right quadrant.
        {"radial quarter", FillMethod::Radial360, 0, 0.25f, {{120, 80}, {135, 65}}, {{80, 80}, {80, 120}, {120, 120}}},
        {"radial three quarters", FillMethod::Radial360, 0, 0.75f, {{120, 80}, {120, 120}, {80, 120}}, {{80, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        Picture* p = root.Add<Picture>("p", "fx/red");
        p->SetSize(80, 80);
        p->SetFill(c.method, c.origin);
        p->SetFillAmount(c.amount);
        auto px = screen_.Draw(root);
        for (auto [x, y] : c.shown) EXPECT_TRUE(Near(px->At(x, y), 255, 0, 0)) << x << "," << y << Str(px->At(x, y));
        for (auto [x, y] : c.hidden) EXPECT_TRUE(Near(px->At(x, y), 0, 0, 0)) << x << "," << y << Str(px->At(x, y));
    }
}

TEST_F(RendererTest, NineSliceKeepsTheBorderWidth) {
    Picture* p = Add("fx/frame", 0, 0, 120, 120);  // 40..160
    p->SetSliceBorder(10);
    auto px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(45, 100), 255, 0, 0)) << Str(px->At(45, 100));
    // Stretched without slicing, the frame would be 40 pixels wide here.
    EXPECT_TRUE(Near(px->At(60, 100), 0, 0, 255)) << Str(px->At(60, 100));
    EXPECT_TRUE(Near(px->At(100, 100), 0, 0, 255));
    EXPECT_TRUE(Near(px->At(155, 155), 255, 0, 0));
}

TEST_F(RendererTest, ClipRectangleHidesWhatLiesOutside) {
    Node* clip = root_.Add<Node>("clip");
    clip->SetSize(40, 40);  // 80..120
    clip->SetClipsChildren(true);
    Picture* p = clip->Add<Picture>("p", "fx/red");
    p->SetSize(100, 100);
    auto px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(100, 100), 255, 0, 0));
    EXPECT_TRUE(Near(px->At(70, 100), 0, 0, 0)) << Str(px->At(70, 100));
    // Drawing after the clipped subtree is not clipped.
    Add("fx/red", 0, 80, 20, 20);
    px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(100, 20), 255, 0, 0)) << Str(px->At(100, 20));
}

TEST_F(RendererTest, SolidRectanglesFollowRotation) {
    Picture* p = Add("", 0, 0, 100, 10);  // a picture without key is a solid rectangle
    p->SetColor(Color(0, 0, 1, 1));
    p->SetRotation(90);
    auto px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(100, 60), 0, 0, 255)) << Str(px->At(100, 60));
    EXPECT_TRUE(Near(px->At(140, 100), 0, 0, 0)) << Str(px->At(140, 100));
}

TEST_F(RendererTest, MissingPictureShowsACheckerAndIsLoggedOnceByName) {
    LogCapture log;
    Add("fx/no_such_picture", 0, 0, 80, 80);
    auto px = screen_.Draw(root_);
    px = screen_.Draw(root_);
    int magenta = 0, black = 0;
    for (int y = 62; y < 140; y += 3)
        for (int x = 62; x < 140; x += 3) {
            if (Near(px->At(x, y), 255, 0, 255)) ++magenta;
            if (Near(px->At(x, y), 0, 0, 0)) ++black;
        }
    EXPECT_GT(magenta, 100);
    EXPECT_GT(black, 100);
    EXPECT_EQ(log.ErrorsWith("fx/no_such_picture"), 1);
}

TEST_F(RendererTest, BrokenSvgIsAPlaceholderToo) {
    LogCapture log;
    dir_.Write("fx/broken.svg", "this is not an svg");
    Add("fx/broken", 0, 0, 80, 80);
    auto px = screen_.Draw(root_);
    EXPECT_TRUE(Near(px->At(62, 62), 255, 0, 255) || Near(px->At(62, 62), 0, 0, 0));
    int magenta = 0;
    for (int x = 62; x < 140; x += 2) magenta += Near(px->At(x, 100), 255, 0, 255);
    EXPECT_GT(magenta, 10);
    EXPECT_GE(log.ErrorsWith("fx/broken"), 1);
}

TEST_F(RendererTest, SvgIsRasterisedAtTheDrawnSize) {
    // A circle: at 160 pixels its edge must be smooth, not a 20-pixel raster scaled up 8 times.
    dir_.Write("fx/dot.svg", Svg("<circle cx=\"10\" cy=\"10\" r=\"10\" fill=\"#ffffff\"/>"));
    Add("fx/dot", 0, 0, 160, 160);  // 20..180
    auto px = screen_.Draw(root_);
    // Along the diagonal the edge lies at 100 - 80/sqrt(2) = 43.4; a blocky 8-pixel raster would show a step.
    int grey = 0;
    for (int i = 38; i < 50; ++i) {
        Rgb c = px->At(i, i);
        if (c.r > 20 && c.r < 235) ++grey;
    }
    EXPECT_LE(grey, 3) << "edge is blurred over many pixels";
    EXPECT_TRUE(Near(px->At(47, 47), 255, 255, 255, 40)) << Str(px->At(47, 47));
    EXPECT_TRUE(Near(px->At(40, 40), 0, 0, 0, 40)) << Str(px->At(40, 40));
    // A size that holds still gets its texture once and then reuses it.
    root_.Child(0)->SetSize(20, 20);
    screen_.Draw(root_);
    screen_.Draw(root_);
    size_t steady = screen_.Renderer().CachedPictureTextures();
    screen_.Draw(root_);
    screen_.Draw(root_);
    EXPECT_EQ(screen_.Renderer().CachedPictureTextures(), steady);
    // A size changing every frame (a scale tween) shares a few size buckets instead of one texture per frame.
    for (int i = 0; i < 40; ++i) {
        root_.Child(0)->SetSize(40.0f + i * 3, 40.0f + i * 3);
        screen_.Draw(root_);
    }
    EXPECT_LE(screen_.Renderer().CachedPictureTextures(), steady + 8);
}

// Counts lit pixels inside a box.
int Lit(const Pixels& px, int x0, int y0, int x1, int y1, int threshold = 128) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += px.At(x, y).r >= threshold;
    return n;
}

TEST_F(RendererTest, LabelTextAppearsInItsRectangleWithItsAlignment) {
    Offscreen wide(400, 100);
    Node root;
    Label* l = root.Add<Label>("l", "Hello");
    l->SetSize(380, 80);  // 10..390 x 10..90
    l->SetFontSize(40);
    l->SetAlignment(HAlign::Left);
    auto px = wide.Draw(root);
    EXPECT_GT(Lit(*px, 10, 10, 130, 90), 200) << "text pixels on the left";
    EXPECT_EQ(Lit(*px, 200, 0, 400, 100), 0) << "left-aligned text has nothing on the right";
    l->SetAlignment(HAlign::Right);
    px = wide.Draw(root);
    EXPECT_GT(Lit(*px, 270, 10, 390, 90), 200);
    EXPECT_EQ(Lit(*px, 0, 0, 200, 100), 0);
    // Coloured text: red only.
    l->SetColor(Color(1, 0, 0, 1));
    px = wide.Draw(root);
    int green = 0;
    for (int x = 270; x < 390; ++x)
        for (int y = 10; y < 90; ++y) green += px->At(x, y).g > 60;
    EXPECT_EQ(green, 0);
    EXPECT_GT(Lit(*px, 270, 10, 390, 90), 200);
}

TEST_F(RendererTest, LabelOutlineSurroundsTheGlyphs) {
    Offscreen s(300, 100);
    Node root;
    Label* l = root.Add<Label>("l", "OUT");
    l->SetSize(280, 80);
    l->SetFontSize(50);
    l->SetColor(Color(1, 1, 1, 1));
    l->SetOutline(Color(0, 0, 1, 1), 3);
    auto px = s.Draw(root);
    int blue = 0, white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            Rgb c = px->At(x, y);
            blue += c.b > 200 && c.r < 60;
            white += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_GT(white, 200);
    EXPECT_GT(blue, 200);
}

TEST_F(RendererTest, WrappedLabelBreaksIntoLines) {
    Offscreen s(200, 200);
    Node root;
    Label* l = root.Add<Label>("l", "one two three four five six");
    l->SetSize(120, 180);
    l->SetFontSize(20);
    auto single = s.Draw(root);
    int rowsSingle = 0;
    for (int y = 0; y < 200; ++y) rowsSingle += Lit(*single, 0, y, 200, y + 1) > 0;
    l->SetWrap(true);
    auto wrapped = s.Draw(root);
    int rowsWrapped = 0;
    for (int y = 0; y < 200; ++y) rowsWrapped += Lit(*wrapped, 0, y, 200, y + 1) > 0;
    EXPECT_GT(rowsWrapped, rowsSingle * 2);
    // Wrapped text stays inside the label's width.
    EXPECT_EQ(Lit(*wrapped, 0, 0, 38, 200), 0);
    EXPECT_EQ(Lit(*wrapped, 162, 0, 200, 200), 0);
}

TEST(Fonts, FontconfigGivesTheFamiliesWeAskFor) {
    const auto& cjk = FontForRole(FontRole::Cjk);
    ASSERT_TRUE(cjk.has_value()) << "fonts-wqy-microhei is missing";
    EXPECT_EQ(cjk->family, "WenQuanYi Micro Hei");
    const auto& bold = FontForRole(FontRole::LatinBold);
    ASSERT_TRUE(bold.has_value());
    EXPECT_NE(bold->file.find("Bold"), std::string::npos) << bold->file;
    // An unknown family is substituted by fontconfig; that must not pass for a match.
    EXPECT_FALSE(FindFontFamily("No Such Family Swapnest", false).has_value());
}

TEST_F(RendererTest, CjkLabelIsDrawnWithTheCjkFont) {
    // The Latin font has no glyph for 中; drawn with it, the character would be an empty box. Set in WenQuanYi
    // its vertical stroke runs through the middle of the glyph from top to bottom.
    Offscreen s(200, 200);
    Node root;
    Label* l = root.Add<Label>("l", "中");
    l->SetSize(200, 200);
    l->SetFontSize(120);
    l->SetBold(false);
    auto px = s.Draw(root);
    int x0 = 200, x1 = -1, y0 = 200, y1 = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (px->At(x, y).r >= 128) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GT(x1, x0 + 40) << "no glyph drawn";
    // The stroke may be a few pixels off the exact centre; take the best column near it.
    int best = 0;
    for (int x = (x0 + x1) / 2 - 6; x <= (x0 + x1) / 2 + 6; ++x) best = std::max(best, Lit(*px, x, y0, x + 1, y1 + 1));
    EXPECT_GT(best, (y1 - y0) * 9 / 10);
}

TEST_F(RendererTest, ScreenshotWritesAPngOfTheWholeScreen) {
    TempDir out("shot");
    Node root;
    Picture* p = root.Add<Picture>("p", "fx/red");
    p->SetSize(40, 40);
    p->SetPosition(-140, 60);  // canvas of 320 x 180: top-left area
    fs::path file = out.Path() / "sub" / "shot.png";
    ASSERT_TRUE(RenderTreeToPng(root, {320, 180}, Affine{1, 0, 0, -1, 160, 90}, Color(0, 0, 1, 1), file));
    SDL_Surface* img = IMG_Load(file.string().c_str());
    ASSERT_NE(img, nullptr);
    Pixels px(img);
    EXPECT_EQ(px.W(), 320);
    EXPECT_EQ(px.H(), 180);
    EXPECT_TRUE(Near(px.At(20, 30), 255, 0, 0)) << Str(px.At(20, 30));
    EXPECT_TRUE(Near(px.At(300, 170), 0, 0, 255));
}

TEST_F(RendererTest, AlphaProbeReadsRealPixels) {
    InstallPictureAlphaProbe();
    Node root;
    Picture* p = root.Add<Picture>("p", "fx/lefthalf");
    p->SetSize(100, 100);
    p->SetRaycastTarget(true);
    // Without a threshold the whole rectangle catches taps.
    EXPECT_EQ(PickNode(root, {30, 0}), p);
    p->SetAlphaHitThreshold(0.1f);
    EXPECT_EQ(PickNode(root, {-30, 0}), p);
    EXPECT_EQ(PickNode(root, {30, 0}), nullptr);
    // Mirrored, the opaque half is on the right.
    p->SetFlip(true, false);
    EXPECT_EQ(PickNode(root, {30, 0}), p);
    EXPECT_EQ(PickNode(root, {-30, 0}), nullptr);
    EXPECT_FLOAT_EQ(PictureAlphaProbe("fx/lefthalf", 0.25f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(PictureAlphaProbe("fx/lefthalf", 0.75f, 0.5f), 0.0f);
}

}  // namespace
