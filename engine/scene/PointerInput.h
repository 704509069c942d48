#pragma once
// Turns raw pointer presses, moves and releases (window pixels) into the scene's pointer events. The front-most
// node under the pointer that catches pointers decides who hears it: the nearest node from it up to the root
// that takes presses gets down and up, and a click when the pointer is released over it again; the nearest that
// takes drags gets begin-drag, drag and end-drag once the pointer has moved past a small threshold. A drag that
// goes to another node than the press (a button inside a scroll view) releases the press without a click.
// Nodes destroyed or hidden in between hear nothing more.
#include <map>
#include <memory>

#include "engine/scene/Math.h"

namespace engine {

class Node;

class PointerInput {
public:
    // The input of the process (the mouse, or a script driving the game headless).
    static PointerInput& Instance();

    // Pointer events go to this root; nullptr (the default) sends them to the SceneManager's current scene.
    // Screen positions map to canvas units through the SceneManager's screen size either way.
    void SetRoot(Node* root) { root_ = root; }

    void Down(Vec2 screenPx, int pointerId = 0);
    void Move(Vec2 screenPx, int pointerId = 0);
    void Up(Vec2 screenPx, int pointerId = 0);
    // Forgets every pointer in progress without clicks (focus lost); pressed buttons are released.
    void Cancel();
    // Whether this pointer is down.
    bool IsDown(int pointerId = 0) const { return pointers_.count(pointerId) != 0; }


private:
    struct Held {
        Node* press = nullptr;
        std::weak_ptr<const bool> pressAlive;
        Node* drag = nullptr;
        std::weak_ptr<const bool> dragAlive;
        bool dragging = false;
        bool clickable = true;
        Vec2 pressCanvas, pressScreen, lastCanvas;
    };
    Node* Root() const;
    Node* root_ = nullptr;
    std::map<int, Held> pointers_;
};

}  // namespace engine
