#pragma once
// The callable a pending call runs, kept where the scheduler put it: the game's lambdas (a few pointers and
// numbers) are stored inside, larger ones on the heap. Scheduling one allocates nothing, running one moves
// nothing, and one whose captures need no destructor is dropped without a call.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

class Callback {
public:
    // Bytes of captures kept inside: most of the board's lambdas take a pointer and a few numbers, the
    // largest common one (a swap's end) 88 bytes.
    static constexpr size_t kInline = 96;

    Callback() = default;
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() { Reset(); }

    // Stores `fn` (anything callable with no arguments; a result is ignored); the callback must be empty.
    template <class F>
    void Emplace(F&& fn) {
        using Fn = std::decay_t<F>;
        if constexpr (sizeof(Fn) <= kInline && alignof(Fn) <= alignof(std::max_align_t)) {
            ::new (static_cast<void*>(buf_)) Fn(std::forward<F>(fn));
            call_ = [](void* p) { (*static_cast<Fn*>(p))(); };
            if constexpr (!std::is_trivially_destructible_v<Fn>)
                drop_ = [](void* p) { static_cast<Fn*>(p)->~Fn(); };
        } else {
            ::new (static_cast<void*>(buf_)) Fn*(new Fn(std::forward<F>(fn)));
            call_ = [](void* p) { (**static_cast<Fn**>(p))(); };
            drop_ = [](void* p) { delete *static_cast<Fn**>(p); };
        }
    }
    // Runs the stored callable in place; the callback must not be empty.
    void operator()() { call_(buf_); }
    explicit operator bool() const { return call_ != nullptr; }
    // Destroys the stored callable, leaving the callback empty first: its captures' destructors may schedule
    // calls or drop other callbacks.
    void Reset() {
        call_ = nullptr;
        if (void (*drop)(void*) = drop_) {
            drop_ = nullptr;
            drop(buf_);
        }
    }

private:
    void (*call_)(void*) = nullptr;
    void (*drop_)(void*) = nullptr;  // null when the callable needs no destructor
    alignas(std::max_align_t) unsigned char buf_[kInline];
};

}  // namespace engine
