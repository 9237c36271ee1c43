// Liveness of an object as seen by work that may outlive it (delayed calls, routines, tweens, event handlers).
// An object that owns scheduled work holds a Lifetime; the scheduler keeps only a LifetimeWatch and skips or
// drops the work once the owner is gone. No raw pointer to the owner is ever kept.
#pragma once

#include <memory>

namespace gr {

class LifetimeWatch;

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    // A copied or assigned object is a different owner: it gets its own token and keeps it.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    Lifetime(Lifetime&&) = delete;
    Lifetime& operator=(Lifetime&&) = delete;
    ~Lifetime() = default;

    LifetimeWatch watch() const;
    // Stable identity of this owner while it lives, for keying work by (owner, name).
    const void* key() const { return token_.get(); }

private:
    std::shared_ptr<char> token_;
};

class LifetimeWatch {
public:
    LifetimeWatch() = default;
    bool alive() const { return !token_.expired(); }
    // The identity of the watched owner; meaningful only while alive().
    const void* key() const { return key_; }

private:
    friend class Lifetime;
    LifetimeWatch(const std::shared_ptr<char>& token) : token_(token), key_(token.get()) {}
    std::weak_ptr<char> token_;
    const void* key_ = nullptr;
};

inline LifetimeWatch Lifetime::watch() const { return LifetimeWatch(token_); }

}  // namespace gr
