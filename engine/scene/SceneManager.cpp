#include "engine/scene/SceneManager.h"

#include <utility>

#include "engine/util/Log.h"

namespace engine {
namespace {
std::map<std::string, SceneManager::Factory>& Registry() {
    static std::map<std::string, SceneManager::Factory> r;
    return r;
}
}  // namespace

SceneManager& SceneManager::Instance() {
    static SceneManager m;
    return m;
}

void SceneManager::Register(const std::string& name, Factory f) { Registry()[name] = std::move(f); }

bool SceneManager::IsRegistered(const std::string& name) { return Registry().count(name) != 0; }

void SceneManager::LoadScene(const std::string& name) {
    // An empty name would read as "nothing queued" and silently drop a change already waiting.
    if (name.empty()) {
        LogError("cannot load a scene without a name");
        return;
    }
    pending_ = name;
}

bool SceneManager::ApplyPending() {
    Node::FlushDestroyed();
    // A scene's Start() that loads another scene only queues it; it is applied on the next call.
    if (pending_.empty() || applying_) return true;
    const std::string name = std::exchange(pending_, std::string{});
    auto it = Registry().find(name);
    if (it == Registry().end() || !it->second) {
        LogError("cannot load scene \"" + name + "\": no scene of that name is registered");
        return false;
    }
    applying_ = true;
    Leave();
    std::unique_ptr<Scene> scene = it->second();
    if (!scene) {
        applying_ = false;
        LogError("cannot load scene \"" + name + "\": its factory made nothing");
        return false;
    }
    scene->SetName(name);
    scene->SetSize(canvas_);
    current_ = std::move(scene);
    currentName_ = name;
    ++loads_;
    current_->Start();
    applying_ = false;
    Node::FlushDestroyed();
    return true;
}

void SceneManager::Leave() {
    if (!current_) return;
    // Destroy() runs OnDestroy and cancels the timers and tweens of every node of the scene; freeing the root
    // then cancels what the scene itself owned.
    current_->Destroy();
    Node::FlushDestroyed();
    current_.reset();
    currentName_.clear();
}

void SceneManager::Clear() {
    pending_.clear();
    Node::FlushDestroyed();
    Leave();
}

void SceneManager::SetScreenSize(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) return;  // a minimised window keeps the last layout
    screen_ = {static_cast<float>(widthPx), static_cast<float>(heightPx)};
    canvas_ = {kCanvasWidth, kCanvasWidth * screen_.y / screen_.x};
    if (current_) current_->SetSize(canvas_);
}

Vec2 SceneManager::ScreenToCanvas(Vec2 px) const {
    const float unitsPerPx = canvas_.x / screen_.x;
    return {(px.x - screen_.x / 2) * unitsPerPx, (screen_.y / 2 - px.y) * unitsPerPx};
}

Vec2 SceneManager::CanvasToScreen(Vec2 c) const {
    const float pxPerUnit = screen_.x / canvas_.x;
    return {c.x * pxPerUnit + screen_.x / 2, screen_.y / 2 - c.y * pxPerUnit};
}

}  // namespace engine
