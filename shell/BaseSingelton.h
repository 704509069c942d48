#pragma once
// The lazy singleton the game's process-wide services derive from: created by its parameterless
// constructor on first use, alive until the process ends (or until tests reset the process state).
#include <vector>

namespace singleton_detail {
// Destroyers of every singleton created so far, oldest first.
std::vector<void (*)()>& Destroyers();
}  // namespace singleton_detail

template <class T>
class BaseSingelton {
  public:
    // The single T of the process.
    static T& Instance() {
        if (!instance) {
            instance = new T();
            singleton_detail::Destroyers().push_back(&Destroy);
        }
        return *instance;
    }
    // Whether the T exists yet (asks without creating it).
    static bool HasInstance() { return instance != nullptr; }

  protected:
    BaseSingelton() = default;
    ~BaseSingelton() = default;

  private:
    static void Destroy() {
        delete instance;
        instance = nullptr;
    }
    // Never freed at exit: services may still be reached while other statics are torn down.
    static inline T* instance = nullptr;
};

// Destroys every singleton, newest first, so the next access builds fresh ones (tests).
void ResetSingletons();
