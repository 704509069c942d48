/*
 * Draws the ground of a board as one tile per cell corner, so a board of w x h cells has (w + 1) x
 * (h + 1) tiles. The codes in m_data are the state and the Ground nodes in m_tiles only picture
 * them. Codes come either ready-made through setData or from the board's shape through JihuoBorad,
 * and ShowTiles then creates or updates the nodes.
 */
#include "board/MapGround.h"

#include "board/rules/EffectKit.h"

// The ones digit picks the picture and the tens digit how it is turned or mirrored: 67 is picture
// 7, rotated by 90 and mirrored in x. Tens digits without a case leave the look at its defaults.
GroundLook LookOfGroundCode(int code) {
    GroundLook g;
    // In C++ the remainder of a negative number is negative; adding 10 brings it back to 0-9, so
    // -3 gives 7.
    g.picture = ((code % 10) + 10) % 10;
    switch (code / 10) {
        case 1:
            g.scaleX = -1;
            break;
        case 2:
            g.scaleY = -1;
            break;
        case 3:
            g.scaleX = -1;
            g.scaleY = -1;
            break;
        case 4:
            g.rotation = -90;
            break;
        case 5:
            g.rotation = -90;
            g.scaleX = -1;
            break;
        case 6:
            g.rotation = 90;
            g.scaleX = -1;
            break;
        case 7:
            g.rotation = 90;
            break;
        default:
            break;
    }
    return g;
}

Ground::Ground() : engine::Node("Ground") {
    SetSize(80, 80);
    m_texture = Add<engine::Picture>("texture");
    m_texture->SetSize(80, 80);
}

// Mirroring and rotation go to the child picture, so the tile node itself keeps its own transform.
void Ground::SetData(int code, const std::string& tileSet) {
    m_code = code;
    GroundLook look = LookOfGroundCode(code);
    m_texture->SetKey(tileSet + std::to_string(look.picture));
    m_texture->SetScale(engine::Vec2(look.scaleX, look.scaleY));
    m_texture->SetRotation(look.rotation);
}

MapGround::MapGround(std::string tileSet) : engine::Node("MapGround"), m_tileSet(std::move(tileSet)) {}

void MapGround::setData(int w, int h, const VertexGrid& list) {
    // Old tiles must go first: ShowTiles positions a tile only when it creates it, so a kept one
    // would stay where the previous size put it. The pointers are cleared because ShowTiles takes
    // a null one as "create".
    for (auto& col : m_tiles)
        for (auto*& t : col) {
            if (t) t->Destroy();
            t = nullptr;
        }
    m_width = w;
    m_height = h;
    m_data = list;
    ShowTiles();
}

// Leaves the size set but no tiles and blank codes; JihuoBorad can then fill and show them.
void MapGround::InitGrassData(int w, int h) {
    for (auto& col : m_tiles)
        for (auto*& t : col) {
            if (t) t->Destroy();
            t = nullptr;
        }
    m_width = w;
    m_height = h;
    m_data = VertexGrid{};
}

void MapGround::SetTileSet(const std::string& tileSet) {
    m_tileSet = tileSet;
    for (int j = 0; j <= m_width; ++j)
        for (int i = 0; i <= m_height; ++i)
            if (m_tiles[j][i]) m_tiles[j][i]->SetData(m_data[j][i], m_tileSet);
}

// Writes the codes of a full rectangle, from which JihuoBorad then cuts cells. Borders and corners
// have their own codes, and neighbours alternate by parity. For 2 x 2 cells the rows are 10 7 2,
// then 67 11 57, then 32 37 40.
void MapGround::ResetGroundData() {
    const int lastJ = m_width, lastI = m_height;
    for (int i = 0; i <= lastI; ++i) {
        for (int j = 0; j <= lastJ; ++j) {
            const bool lastCol = j == lastJ, lastRow = i == lastI;
            int v;
            if (i == 0) {
                if (j == 0)
                    v = 10;
                else if (j % 2 == 1)
                    v = lastCol ? 0 : 7;
                else
                    v = lastCol ? 2 : 17;
            } else if (j == 0) {
                if (i % 2 == 1)
                    v = lastRow ? 30 : 67;
                else
                    v = lastRow ? 32 : 77;
            } else if ((i + j) % 2 == 0) {
                v = lastCol && lastRow ? 40 : lastCol ? 47 : lastRow ? 27 : 11;
            } else {
                v = lastCol && lastRow ? 42 : lastCol ? 57 : lastRow ? 37 : 1;
            }
            m_data[j][i] = v;
        }
    }
}

// Gives the code of a vertex after one cell touching it is removed; k says which corner of that
// cell the vertex is: 1 top left, 2 top right, 3 bottom left, 4 bottom right. The table relies on
// JihuoBorad's scan, which meets a vertex in the order 4, 3, 2, 1. An inner 11 that loses all four
// cells goes 5, 17, 10, 8.
int MapGround::ChangedCode(int v, int k) {
    // Code 8 is final, as it has no row in the table.
    if (v % 10 == 0 || v % 10 == 2) return 8;
    // Rows: v; columns: corner 1..4; -1 leaves the vertex as it is.
    struct Row {
        int v, to[4];
    };
    static constexpr Row table[] = {
        {1, {36, 25, 15, 6}},   {3, {42, -1, -1, -1}},  {4, {40, -1, -1, -1}},  {5, {23, 77, 17, -1}},
        {6, {24, 67, 7, -1}},   {7, {0, 12, 12, 12}},   {11, {35, 26, 16, 5}},  {15, {57, 3, -1, -1}},
        {16, {47, 4, -1, -1}},  {17, {2, 10, -1, -1}},  {25, {37, -1, -1, -1}}, {26, {27, -1, -1, -1}},
        {27, {-1, -1, 40, 32}}, {37, {-1, -1, 42, 30}}, {47, {-1, 40, -1, 2}},  {57, {-1, 42, -1, 0}},
        {67, {30, 12, 12, 12}}, {77, {32, -1, 10, -1}},
    };
    if (k < 1 || k > 4) return v;
    for (const Row& r : table)
        if (r.v == v) return r.to[k - 1] < 0 ? v : r.to[k - 1];
    return v;
}

void MapGround::changeData(int j, int i, int k) {
    m_data[j][i] = ChangedCode(m_data[j][i], k);
}

void MapGround::JihuoBorad(int width, int height, const Layer<bool>& layer) {
    m_width = width;
    m_height = height;
    // The table's steps start from the full pattern, so it must be rebuilt before cells are cut.
    ResetGroundData();
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            // The layer counts rows from the bottom and i from the top: with height 9, i = 0 reads
            // row 8.
            if (layer[j][height - 1 - i]) continue;
            changeData(j, i, 1);
            changeData(j + 1, i, 2);
            changeData(j, i + 1, 3);
            changeData(j + 1, i + 1, 4);
        }
    }
    ShowTiles();
}

void MapGround::ShowTiles() {
    // The tiles are only looks; the codes stay in m_data for when the board is seen.
    if (!fx::Shown()) return;
    for (int j = 0; j <= m_width; ++j) {
        for (int i = 0; i <= m_height; ++i) {
            Ground*& t = m_tiles[j][i];
            // Tiles are created once and afterwards only given a new code. The grid is centred on
            // this node: with 9 columns, j runs from -4.5 to 4.5 cell widths.
            if (!t) {
                t = Add<Ground>();
                t->SetSize(CeilWidth, CeilWidth);
                // Vertex (j, i) is the top-left corner of the cell in column j, row i from the top.
                t->SetPosition((j - m_width * 0.5f) * CeilWidth, (m_height * 0.5f - i) * CeilWidth);
            }
            t->SetData(m_data[j][i], m_tileSet);
        }
    }
}
