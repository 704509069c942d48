#pragma once
// Named scenes. A scene is a class registered by name that builds its node tree under the canvas root when it
// starts. Loading a scene is queued and applied between callbacks; leaving a scene destroys its tree and
// cancels its timers and tweens.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/Math.h"
#include "engine/scene/Node.h"

namespace engine {

// Base of every scene: the scene's root node. Timers and tweens of the scene use the scene as owner.
class Scene : public Node {
public:
    using Node::Node;
    // Builds the scene's content; called once after the scene becomes current.
    virtual void Start() {}
    // The back key (Esc) while this scene is current and no popup handled it.
    virtual void OnBackKey() {}
};

class SceneManager {
public:
    // The one scene manager of the process.
    static SceneManager& Instance();
    // Makes a fresh scene of a registered class.
    using Factory = std::function<std::unique_ptr<Scene>()>;
    // Registers a scene class under a name ("Logo", "Start", "Main", "game", "Editer").
    static void Register(const std::string& name, Factory f);
    // Whether LoadScene would find the name.
    static bool IsRegistered(const std::string& name);

    // Queues a change of scene; it happens at the next ApplyPending (between callbacks or frames). Loading the
    // current scene's name starts it afresh; an empty name is refused (logged) and leaves any queued change.
    void LoadScene(const std::string& name);
    // Frees nodes destroyed since the last call, then applies a queued change: the old scene's tree is destroyed
    // (OnDestroy, timers and tweens cancelled) before the new one is made and started. Returns false when the
    // name is unknown (logged; the current scene stays). The frame loop and the headless runner call it
    // between callbacks.
    bool ApplyPending();
    // Whether a change of scene waits for ApplyPending (the frame loop does not sleep while one does).
    bool HasPending() const { return !pending_.empty(); }
    // The current scene and its name.
    Scene* Current() const { return current_.get(); }
    const std::string& CurrentName() const { return currentName_; }

    // Width of the canvas in units, whatever the window.
    static constexpr float kCanvasWidth = 1280;
    // The canvas: 1280 wide, height 1280 * screenH / screenW, centred on the origin, y up. The current scene's
    // root has the canvas size.
    Vec2 CanvasSize() const { return canvas_; }
    // The window's size in pixels, which sets the canvas height (sizes of 0 or less are ignored).
    void SetScreenSize(int widthPx, int heightPx);
    Vec2 ScreenSize() const { return screen_; }
    // Screen pixels (y down) to canvas units and back.
    Vec2 ScreenToCanvas(Vec2 px) const;
    Vec2 CanvasToScreen(Vec2 c) const;

    // Counts scene changes (automation waits on it).
    int LoadCount() const { return loads_; }
    // Leaves the current scene without starting another (tests, shutdown).
    void Clear();

private:
    void Leave();
    std::unique_ptr<Scene> current_;
    std::string currentName_;
    std::string pending_;
    Vec2 canvas_{1280, 720};
    Vec2 screen_{1280, 720};
    int loads_ = 0;
    bool applying_ = false;
};

// Registers a scene class at start-up: static SceneRegistrar<LogoScene> reg("Logo");
template <class T>
struct SceneRegistrar {
    explicit SceneRegistrar(const std::string& name) {
        SceneManager::Register(name, [] { return std::make_unique<T>(); });
    }
};

}  // namespace engine
