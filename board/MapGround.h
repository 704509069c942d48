#pragma once
// Ground tiles: a grid of (w + 1) x (h + 1) tiles centred on the cell corners. The board's border uses the
// level file's codes as stored; the grass and oil overlays compute theirs from a boolean layer, carving the
// tiles of a fully covered board around every uncovered cell.
#include <array>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

// One tile: picture = code mod 10 of the tile set, orientation = code div 10.
class Ground : public engine::Node {
  public:
    Ground();

    int m_code = 0;                        // tile code
    engine::Picture* m_texture = nullptr;  // the tile picture

    // Gives the tile a code from the set `tileSet` and redraws it.
    void SetData(int code, const std::string& tileSet);
};

class MapGround : public engine::Node {
  public:
    // Vertex grid [j][i], j from the left edge and i from the top edge (one more than the board each way).
    using VertexGrid = std::array<std::array<int, kMapCapacity + 1>, kMapCapacity + 1>;

    explicit MapGround(std::string tileSet = "m3game/map/ground");

    float CeilWidth = 80;   // tile size, one cell
    std::string m_tileSet;  // picture key prefix of the tile set; the tile index is appended
    int m_width = 0;        // board width the tiles were made for
    int m_height = 0;       // board height the tiles were made for
    VertexGrid m_data{};    // current vertex codes
    std::array<std::array<Ground*, kMapCapacity + 1>, kMapCapacity + 1> m_tiles{};  // tiles, [j][i]

    // Creates the (w + 1) x (h + 1) tiles from a vertex code grid [j][i]; existing tiles are destroyed first.
    void setData(int w, int h, const VertexGrid& list);
    // Prepares an overlay layer of (w + 1) x (h + 1) vertices and tiles (no tiles shown yet).
    void InitGrassData(int w, int h);
    // Recomputes and shows the overlay from a boolean layer [r][c].
    void JihuoBorad(int width, int height, const Layer<bool>& layer);
    // Switches the tile set (the overlay turns into oil) and redraws the existing tiles.
    void SetTileSet(const std::string& tileSet);

    // Every vertex gets the code of a fully covered board.
    void ResetGroundData();
    // Changes vertex (j, i) as seen from corner k of a carved cell (1 top-left, 2 top-right, 3 bottom-left,
    // 4 bottom-right).
    void changeData(int j, int i, int k);
    // The code a vertex takes from corner k of a carved cell (the corner table).
    static int ChangedCode(int v, int k);

    // Vertex code at (j, i).
    int Code(int j, int i) const { return m_data[j][i]; }

  private:
    // Creates missing tiles and redraws all of them from m_data.
    void ShowTiles();
};

// Picture index and orientation of a tile code, for drawing and for tests.
struct GroundLook {
    int picture = 0;     // index into the tile set, 0..9
    float scaleX = 1;    // -1 mirrors horizontally
    float scaleY = 1;    // -1 mirrors vertically
    float rotation = 0;  // degrees, counter-clockwise
};
GroundLook LookOfGroundCode(int code);
