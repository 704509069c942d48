// Ground tiles: the overlay of a boolean layer carved out of a fully covered board, and tile orientations.
#include <gtest/gtest.h>

#include "board/MapGround.h"

namespace {

std::vector<std::vector<int>> Rows(const MapGround& g, int w, int h) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i <= h; ++i) {
        out.emplace_back();
        for (int j = 0; j <= w; ++j) out.back().push_back(g.Code(j, i));
    }
    return out;
}

Layer<bool> Covered(int w, int h) {
    Layer<bool> l{};
    for (int r = 0; r < w; ++r)
        for (int c = 0; c < h; ++c) l[r][c] = true;
    return l;
}

}  // namespace

TEST(Ground, AFullyCovered2x2BoardKeepsTheFullBorder) {
    MapGround g("m3game/map/grass");
    g.InitGrassData(2, 2);
    g.JihuoBorad(2, 2, Covered(2, 2));
    EXPECT_EQ(Rows(g, 2, 2), (std::vector<std::vector<int>>{{10, 7, 2}, {67, 11, 57}, {32, 37, 40}}));
    // One tile per vertex, drawn from the layer's tile set.
    ASSERT_NE(g.m_tiles[2][2], nullptr);
    EXPECT_EQ(g.m_tiles[1][1]->m_texture->Key(), "m3game/map/grass1");
    EXPECT_EQ(g.m_tiles[2][2]->m_texture->Key(), "m3game/map/grass0");
    EXPECT_EQ(g.m_tiles[0][0]->Position(), engine::Vec2(-80, 80));
}

TEST(Ground, UncoveredCellsAreCarvedOut) {
    MapGround g;
    g.InitGrassData(2, 2);
    Layer<bool> l{};
    l[0][1] = true;  // only the top-left cell
    g.JihuoBorad(2, 2, l);
    EXPECT_EQ(Rows(g, 2, 2), (std::vector<std::vector<int>>{{10, 0, 8}, {30, 40, 8}, {8, 8, 8}}));

    // Nothing covered: every tile is the empty picture.
    g.JihuoBorad(2, 2, Layer<bool>{});
    for (const auto& row : Rows(g, 2, 2))
        for (int v : row) EXPECT_EQ(v, 8);

    // A wider board: the full border alternates along its edges, and carving one cell changes its four
    // corners.
    Layer<bool> wide = Covered(4, 3);
    g.JihuoBorad(4, 3, wide);
    EXPECT_EQ(Rows(g, 4, 3),
              (std::vector<std::vector<int>>{
                  {10, 7, 17, 7, 2}, {67, 11, 1, 11, 57}, {77, 1, 11, 1, 47}, {30, 27, 37, 27, 42}}));
    wide[1][1] = false;  // column 1, second row from the top
    g.JihuoBorad(4, 3, wide);
    EXPECT_EQ(Rows(g, 4, 3),
              (std::vector<std::vector<int>>{
                  {10, 7, 17, 7, 2}, {67, 35, 25, 11, 57}, {77, 15, 5, 1, 47}, {30, 27, 37, 27, 42}}));
}

TEST(Ground, CodesSelectPictureAndOrientation) {
    struct Case {
        int code, picture;
        float sx, sy, rot;
    };
    const Case cases[] = {{7, 7, 1, 1, 0},    {17, 7, -1, 1, 0},  {27, 7, 1, -1, 0},
                          {37, 7, -1, -1, 0}, {47, 7, 1, 1, -90}, {57, 7, -1, 1, -90},
                          {67, 7, -1, 1, 90}, {77, 7, 1, 1, 90},  {8, 8, 1, 1, 0}};
    for (const Case& k : cases) {
        GroundLook look = LookOfGroundCode(k.code);
        EXPECT_EQ(look.picture, k.picture) << k.code;
        EXPECT_EQ(look.scaleX, k.sx) << k.code;
        EXPECT_EQ(look.scaleY, k.sy) << k.code;
        EXPECT_EQ(look.rotation, k.rot) << k.code;
    }
    Ground tile;
    tile.SetData(57, "m3game/map/ground");
    EXPECT_EQ(tile.m_texture->Key(), "m3game/map/ground7");
    EXPECT_EQ(tile.m_texture->Scale(), engine::Vec2(-1, 1));
    EXPECT_EQ(tile.m_texture->Rotation(), -90);
}

TEST(Ground, TheBorderTakesTheLevelCodesAsStored) {
    MapGround g;
    MapGround::VertexGrid grid{};
    grid[0][0] = 10;
    grid[1][0] = 2;
    grid[0][1] = 32;
    grid[1][1] = 40;
    g.setData(1, 1, grid);
    EXPECT_EQ(g.m_tiles[1][0]->m_code, 2);
    EXPECT_EQ(g.m_tiles[0][1]->m_texture->Key(), "m3game/map/ground2");
    g.setData(1, 1, grid);  // again: old tiles are replaced, not stacked
    engine::Node::FlushDestroyed();
    EXPECT_EQ(g.ChildCount(), 4u);
}
