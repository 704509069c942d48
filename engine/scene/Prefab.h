#pragma once
// Prefabs: node trees built from layout files ("Prefabs/WinLayer" -> resources/Prefabs/WinLayer.json) plus the
// C++ class that gives the root its behaviour, registered under the same path.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class Prefabs {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;
    // Registers the class of a prefab's root under its path.
    static void Register(const std::string& path, Factory f);
    // Every registered path, sorted (a test opens each one).
    static std::vector<std::string> RegisteredPaths();
    // Builds the prefab under `parent` (nullptr: a detached root the caller owns) and calls the root's
    // OnBuilt(). Returns nullptr, with an error naming the file and position, when the layout is missing or
    // malformed; `error` receives the message when given.
    static Node* Instantiate(std::string_view path, Node* parent, std::string* error = nullptr);
    template <class T>
    static T* InstantiateAs(std::string_view path, Node* parent, std::string* error = nullptr) {
        return dynamic_cast<T*>(Instantiate(path, parent, error));
    }
};

// Registers a prefab class at start-up: static PrefabRegistrar<WinLayer> reg("Prefabs/WinLayer");
template <class T>
struct PrefabRegistrar {
    explicit PrefabRegistrar(const std::string& path) {
        Prefabs::Register(path, [] { return std::make_unique<T>(); });
    }
};

}  // namespace engine
