#pragma once

#include <utility>

namespace tbsdk {

/// Base of the application's counted session objects: the first operation adds a use, the
/// second releases one.
class ICounted {
public:
    virtual void AddUse() = 0;
    virtual void ReleaseUse() = 0;

protected:
    virtual ~ICounted() = default;
};

/// A counted pointer to a session object. Constructed from a raw pointer it adopts the use
/// the getter took for the caller; copies add a use; destruction and reset release one.
template <typename T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    InterfacePtr(std::nullptr_t) {}
    /// Adopts one use of `object` (the use a getter answered with).
    explicit InterfacePtr(T* object) : object_(object) {}
    /// Takes a new use of `object`.
    static InterfacePtr Share(T* object) {
        if (object) object->AddUse();
        return InterfacePtr(object);
    }

    InterfacePtr(const InterfacePtr& other) : object_(other.object_) {
        if (object_) object_->AddUse();
    }
    InterfacePtr(InterfacePtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    InterfacePtr& operator=(InterfacePtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~InterfacePtr() { Reset(); }

    void Reset() {
        if (T* old = std::exchange(object_, nullptr)) old->ReleaseUse();
    }
    /// Gives up the use without releasing it.
    T* Detach() { return std::exchange(object_, nullptr); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    friend bool operator==(const InterfacePtr& a, const InterfacePtr& b) { return a.object_ == b.object_; }

private:
    T* object_ = nullptr;
};

}  // namespace tbsdk
