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
    static bool IsRegistered(std::string_view path);
    // Builds the prefab under `parent` (nullptr: a detached root the caller owns) and calls the root's
    // OnBuilt() (nested prefabs' roots first) once the whole tree stands. The root is the registered class, or a
    // plain node of the layout's type when none is registered. Returns nullptr, building nothing, when the
    // layout is missing or malformed: the logged error (and `error`, when given) names the file and the line and
    // column of a JSON syntax error, or the node path and key of a wrong field.
    static Node* Instantiate(std::string_view path, Node* parent, std::string* error = nullptr);
    // Paths ("bg/play") of every named node the layout declares below its root, nested prefabs included; empty
    // with `error` set when a layout cannot be read.
    static std::vector<std::string> DeclaredPaths(std::string_view path, std::string* error = nullptr);
    // The path a root made by Instantiate was built from; empty for any other node, and once the root is destroyed.
    // Automation lists the open popups by it.
    static std::string PathOf(const Node* root);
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
