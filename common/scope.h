// Scoped guards for state set at the start of a piece of work and undone at
// its end: a flag that says the work runs, or any clean-up. They undo on
// every way out, a thrown failure included. Portable: no Windows headers.
#pragma once

#include <utility>

namespace suite {

// Runs `undo` when the scope ends, unless Dismiss() was called (the work
// succeeded and its result must stay).
template <typename Undo>
class ScopeExit {
public:
    explicit ScopeExit(Undo undo) : undo_(std::move(undo)) {}
    ~ScopeExit() {
        if (armed_) undo_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void Dismiss() { armed_ = false; }

private:
    Undo undo_;
    bool armed_ = true;
};

// A flag that holds for as long as this lives: set now, cleared at the end.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace suite
