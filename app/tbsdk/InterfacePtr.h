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

/// A counted pointer to a session object. It takes its own use of the object it is given (a
/// getter hands objects out without one) and releases it on destruction or reset; copies take
/// one more.
template <typename T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    InterfacePtr(std::nullptr_t) {}
    /// Takes a use of `object`.
    explicit InterfacePtr(T* object) : object_(object) {
        if (object_) object_->AddUse();
    }

    InterfacePtr(const InterfacePtr& other) : InterfacePtr(other.object_) {}
    InterfacePtr(InterfacePtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    InterfacePtr& operator=(InterfacePtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~InterfacePtr() { Reset(); }

    void Reset() {
        if (T* old = std::exchange(object_, nullptr)) old->ReleaseUse();
    }
    /// Gives up the use without releasing it; the caller now owns that use.
    T* Detach() { return std::exchange(object_, nullptr); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    friend bool operator==(const InterfacePtr& a, const InterfacePtr& b) { return a.object_ == b.object_; }

private:
    T* object_ = nullptr;
};

/// Holds what a session getter handed out (without a use) for as long as the pointer lives.
template <typename T>
InterfacePtr<T> Hold(T* object) {
    return InterfacePtr<T>(object);
}

}  // namespace tbsdk
