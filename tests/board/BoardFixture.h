#pragma once
// A small board for the rule tests, drawn as a picture of one character per cell, top row first (as the level files
// store their rows). The picture becomes a level record with every piece pre-placed, so nothing on the board is
// random; blockers and coats are added through the record (`edit`) or by setting the layers afterwards.
//
// Picture characters:
//   1..6  plain piece of that colour       q  balloon
//   b  bottle      j  jelly (1 layer)      g  grass bag (1 layer)   m  jam (1 layer)
//   d  diamond     u  duck                 s  stone (1 layer)       t  time bomb of colour 1
//   R  Row_Clear   C  Col_Clear            A  Area_Clear            X  Color_Clear    F  Fly_Clear  (colour 1)
//   .  empty playable cell                 #  wall (no cell)        _  hole that pieces fall through (no cell)
// Cell (r, c) is rows[height - 1 - c][r].
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/Board.h"
#include "board/GameControl.h"
#include "board/MapData.h"
#include "engine/scene/Node.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace boardtest {

// The legend's letter of a special kind ('.' for none).
inline char SpecialLetter(SpecialType t) {
    switch (t) {
        case SpecialType::Row_Clear: return 'R';
        case SpecialType::Col_Clear: return 'C';
        case SpecialType::Area_Clear: return 'A';
        case SpecialType::Color_Clear: return 'X';
        case SpecialType::Fly_Clear: return 'F';
        case SpecialType::No_Clear: break;
    }
    return '.';
}

// Every cell a hit has reached this pass, top row first: 'x' where the cell is being cleared or its blocker
// takes a hit.
inline std::vector<std::string> HitMarks(const GameControl& g) {
    std::vector<std::string> out;
    for (int c = g.Col_InMap - 1; c >= 0; --c) {
        std::string row;
        for (int r = 0; r < g.Row_InMap; ++r)
            row += g.Status_Arr[r][c] >= GameControl::_Prepare_To_Clear_ ||
                           g.ObsStatus_Arr[r][c] == GameControl::_Obs_Hit_
                       ? 'x'
                       : '.';
        out.push_back(row);
    }
    return out;
}

// One entry of an object list of the level record.
inline ObjElement Obj(int kind, int type, int level, int x, int y) { return ObjElement{kind, type, level, x, y}; }

// The level record of a picture: board codes, a flat ground, six equally weighted colours, every piece pre-placed
// and every '.' an empty-start cell.
inline MapData LevelFromPicture(const std::vector<std::string>& rows, int moves = 20) {
    MapData d;
    d.height = static_cast<int>(rows.size());
    d.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    d.move = moves;
    for (int k = 1; k <= 6; ++k) d.creators.push_back({k, 1});
    // A goal nothing collects (code 0 is the gold icon): the level end never calls a rule test's board won.
    d.targets.push_back({0, 1});
    d.groundData.assign(static_cast<size_t>((d.width + 1) * (d.height + 1)), 0);
    for (int i = 0; i < d.height; ++i) {
        const int c = d.height - 1 - i;
        for (int r = 0; r < d.width; ++r) {
            const char ch = r < static_cast<int>(rows[i].size()) ? rows[i][r] : '.';
            d.boradData.push_back(ch == '#' ? GameControl::__Not_Fill_Create_ : ch == '_' ? GameControl::__Can_Fill_ : 0);
            auto box = [&](int kind, int type, int level) { d.objBoxes.push_back(Obj(kind, type, level, r, c)); };
            switch (ch) {
                case '1': case '2': case '3': case '4': case '5': case '6': box(0, ch - '0', 0); break;
                case 'q': box(1, 0, 0); break;
                case 'b': box(0, 8, 0); break;
                case 'j': box(2, 0, 1); break;
                case 'g': box(4, 0, 1); break;
                case 'm': box(8, 0, 1); break;
                case 'd': box(3, 0, 0); break;
                case 'u': box(6, 0, 0); break;
                case 's': box(7, 1, 1); break;
                case 't': box(5, 1, 0); break;
                case 'R': box(0, 1, static_cast<int>(SpecialType::Row_Clear)); break;
                case 'C': box(0, 1, static_cast<int>(SpecialType::Col_Clear)); break;
                case 'A': box(0, 1, static_cast<int>(SpecialType::Area_Clear)); break;
                case 'X': box(0, 1, static_cast<int>(SpecialType::Color_Clear)); break;
                case 'F': box(0, 1, static_cast<int>(SpecialType::Fly_Clear)); break;
                case '.': d.objIce.push_back(Obj(1, 0, 0, r, c)); break;
                default: break;
            }
        }
    }
    return d;
}

// A built board at rest: input accepted, every cell available, the scheduler and tweens of this thread fresh.
class BoardFixture {
public:
    explicit BoardFixture(const std::vector<std::string>& rows, const std::function<void(MapData&)>& edit = {}) {
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
        MapData d = LevelFromPicture(rows);
        if (edit) edit(d);
        gc_ = std::make_unique<GameControl>();
        gc_->SetMapData(d);
        built_ = gc_->Start();
        // Handed over at once: no target presentation, whose end would switch input on in the middle of a move.
        engine::Scheduler::Current().CancelInvoke(gc_.get(), "ShowTarget");
        // The picture's empty cells take part like any other (as after the first refill).
        for (int r = 0; r < gc_->Row_InMap; ++r)
            for (int c = 0; c < gc_->Col_InMap; ++c) gc_->Status_Arr[r][c] = GameControl::_Available_;
        gc_->ControlTouch = true;
    }
    ~BoardFixture() {
        gc_->End();
        gc_.reset();
        engine::Node::FlushDestroyed();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
    }
    BoardFixture(const BoardFixture&) = delete;
    BoardFixture& operator=(const BoardFixture&) = delete;

    // Whether the level record was accepted and built.
    bool Built() const { return built_; }
    GameControl& gc() { return *gc_; }
    BaseBox* At(int r, int c) { return gc_->Box_Arr[r][c]; }
    int& State(int r, int c) { return gc_->Status_Arr[r][c]; }
    // The touch cell over (r, c).
    Board* Touch(int r, int c) {
        for (Board* b : gc_->m_boards)
            if (b->row == r && b->col == c) return b;
        return nullptr;
    }
    // Advances virtual time, running everything that falls due.
    void Run(double seconds) { engine::Scheduler::Current().RunFor(seconds); }

    // Cell states as a picture, top row first: '0'..'9', 'a' for 10.
    std::vector<std::string> States() const {
        return Draw([&](int r, int c) {
            const int s = gc_->Status_Arr[r][c];
            return s >= 0 && s <= 9 ? static_cast<char>('0' + s) : s == 10 ? 'a' : '?';
        });
    }
    // Adjacent-hit marks as a picture: 'x' where ObsStatus_Arr is 3, '.' elsewhere.
    std::vector<std::string> Hits() const {
        return Draw([&](int r, int c) { return gc_->ObsStatus_Arr[r][c] == GameControl::_Obs_Hit_ ? 'x' : '.'; });
    }
    // The pieces as a picture in the characters above ('?' for anything the legend has no letter for).
    std::vector<std::string> Pieces() const {
        return Draw([&](int r, int c) -> char {
            if (gc_->ChessBoard_Arr[r][c] == GameControl::__Not_Fill_Create_) return '#';
            if (gc_->ChessBoard_Arr[r][c] == GameControl::__Can_Fill_) return '_';
            const BaseBox* b = gc_->Box_Arr[r][c];
            if (!b) return '.';
            if (b->m_specialType != SpecialType::No_Clear) return SpecialLetter(b->m_specialType);
            switch (b->m_kind) {
                case 0: return b->m_type >= 1 && b->m_type <= 6 ? static_cast<char>('0' + b->m_type)
                               : b->m_type == 8 ? 'b' : '?';
                case 1: return 'q';
                case 2: return 'j';
                case 3: return 'd';
                case 4: return 'g';
                case 5: return 't';
                case 6: return 'u';
                case 7: return 's';
                case 8: return 'm';
                default: return '?';
            }
        });
    }

private:
    template <class F>
    std::vector<std::string> Draw(F cell) const {
        std::vector<std::string> out;
        for (int c = gc_->Col_InMap - 1; c >= 0; --c) {
            std::string row;
            for (int r = 0; r < gc_->Row_InMap; ++r) row += cell(r, c);
            out.push_back(row);
        }
        return out;
    }

    std::unique_ptr<GameControl> gc_;
    bool built_ = false;
};

}  // namespace boardtest
