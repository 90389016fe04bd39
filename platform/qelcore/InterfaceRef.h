#pragma once

#include <compare>
#include <memory>
#include <type_traits>
#include <utility>

#include "qelcore/Errors.h"
#include "qelcore/Guid.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/TypeName.h"

namespace qelcore::classref {

using qelcore::utility::Guid;

/// Common base of every component object. Keeps a weak reference to itself so that a
/// reference can be made from a raw object, and answers interface ids through QueryMap.
class UnknownBase {
public:
    virtual ~UnknownBase() = default;
    /// The address of the interface with this id inside the object, or null.
    virtual void* QueryMap(const Guid& iid) = 0;

    std::shared_ptr<UnknownBase> GetSharedFromThis() const { return self_.lock(); }

private:
    template <typename Impl, typename... Args>
    friend std::shared_ptr<Impl> MakeObject(Args&&... args);
    std::weak_ptr<UnknownBase> self_;
};

/// Components derive from Unknown; it is the virtual base seen by all their interfaces.
class Unknown : public virtual UnknownBase {};

/// The id of an interface: every interface type declares `static constexpr Guid kIID`.
template <typename T>
struct IID {
    static constexpr const Guid& Get() { return T::kIID; }
};

/// Creates a component object held by a shared count, with its self reference set.
template <typename Impl, typename... Args>
std::shared_ptr<Impl> MakeObject(Args&&... args) {
    auto object = std::make_shared<Impl>(std::forward<Args>(args)...);
    static_cast<UnknownBase&>(*object).self_ = object;
    return object;
}

/// Answers `object` cast to the first listed interface whose id matches, or null.
template <typename... Interfaces, typename Object>
void* QueryInterfaces(Object* object, const Guid& iid) {
    void* result = nullptr;
    ((result == nullptr && iid == IID<Interfaces>::Get()
          ? (result = static_cast<void*>(static_cast<Interfaces*>(object)), 0)
          : 0),
     ...);
    return result;
}

/// A counted reference to one interface of a component object: the interface pointer and a
/// shared count of the object. Usable only when both are set.
template <typename T>
class InterfaceRef {
public:
    InterfaceRef() noexcept = default;
    InterfaceRef(std::nullptr_t) noexcept {}
    InterfaceRef(T* iface, std::shared_ptr<UnknownBase> object) noexcept
        : iface_(iface), object_(iface ? std::move(object) : nullptr) {
        if (!object_) iface_ = nullptr;
    }

    InterfaceRef(const InterfaceRef& other) noexcept {
        std::shared_ptr<UnknownBase> use = other.object_;  // take a use first
        iface_ = other.iface_;
        if (iface_ != nullptr) object_ = std::move(use);
        // else the use just taken is released again as `use` goes out of scope
    }

    InterfaceRef(InterfaceRef&& other) noexcept {
        iface_ = other.iface_;
        if (iface_ != nullptr) object_ = std::move(other.object_);
        other.iface_ = nullptr;
        other.object_.reset();
    }

    InterfaceRef& operator=(const InterfaceRef& other) noexcept {
        InterfaceRef copy(other);
        *this = std::move(copy);
        return *this;
    }

    InterfaceRef& operator=(InterfaceRef&& other) noexcept {
        if (this == &other) return *this;
        std::shared_ptr<UnknownBase> previous = std::move(object_);
        iface_ = other.iface_;
        object_ = std::move(other.object_);
        other.iface_ = nullptr;
        other.object_.reset();
        previous.reset();  // the old count is released after the exchange
        return *this;
    }

    ~InterfaceRef() = default;

    /// Query construction: asks the source's object for T; the source is always left empty.
    template <typename U>
    static InterfaceRef QueryFrom(InterfaceRef<U>&& source) {
        InterfaceRef result;
        if (source.object_) {
            if (void* found = source.object_->QueryMap(IID<T>::Get())) {
                result.iface_ = static_cast<T*>(found);
                result.object_ = std::move(source.object_);
            }
        }
        source.iface_ = nullptr;
        source.object_.reset();
        return result;
    }

    /// A reference to the object itself (the UnknownBase view).
    template <typename U>
    static InterfaceRef FromObject(InterfaceRef<U>&& source)
        requires std::is_same_v<T, UnknownBase>
    {
        InterfaceRef result;
        if (source.object_) {
            result.iface_ = source.object_.get();
            result.object_ = std::move(source.object_);
        }
        source.iface_ = nullptr;
        source.object_.reset();
        return result;
    }

    void Reset() noexcept {
        std::shared_ptr<UnknownBase> previous = std::move(object_);
        iface_ = nullptr;
        object_.reset();
    }

    bool IsEmpty() const noexcept { return iface_ == nullptr || object_ == nullptr; }
    explicit operator bool() const noexcept { return !IsEmpty(); }

    /// The interface pointer; throws the null-pointer exception naming T when empty.
    T* CheckedGet() const {
        if (IsEmpty()) qelcore::config::DoThrowNullPtrException(qelcore::debug::GetTypeName(typeid(T)).c_str());
        return iface_;
    }
    T* operator->() const { return CheckedGet(); }
    T& operator*() const { return *CheckedGet(); }

    /// Unchecked access; null when empty.
    T* Get() const noexcept { return iface_; }
    UnknownBase* GetObject() const noexcept { return object_.get(); }
    const std::shared_ptr<UnknownBase>& GetShared() const noexcept { return object_; }
    long UseCount() const noexcept { return object_.use_count(); }

    /// Identity is the object: references to different interfaces of one object are equal.
    template <typename U>
    bool operator==(const InterfaceRef<U>& other) const noexcept {
        return object_.get() == other.GetObject();
    }
    template <typename U>
    auto operator<=>(const InterfaceRef<U>& other) const noexcept {
        return std::compare_three_way{}(object_.get(), other.GetObject());
    }

private:
    template <typename U>
    friend class InterfaceRef;
    template <typename U>
    friend struct RawAccess;

    T* iface_ = nullptr;
    std::shared_ptr<UnknownBase> object_;
};

/// Copies the reference and queries the copy for T (the source is kept).
template <typename T, typename U>
InterfaceRef<T> Query(const InterfaceRef<U>& source) {
    InterfaceRef<U> copy(source);
    return InterfaceRef<T>::QueryFrom(std::move(copy));
}

/// A reference to interface T of a component object created by MakeObject.
template <typename T, typename Impl>
InterfaceRef<T> RefTo(const std::shared_ptr<Impl>& object) {
    if (!object) return {};
    return InterfaceRef<T>(static_cast<T*>(object.get()), std::static_pointer_cast<UnknownBase>(object));
}

/// A reference to interface T of a live component object (from `this`, say).
template <typename T, typename Impl>
InterfaceRef<T> RefTo(Impl* object) {
    if (!object) return {};
    return InterfaceRef<T>(static_cast<T*>(object), static_cast<UnknownBase*>(object)->GetSharedFromThis());
}

/// Test access to the raw words of a reference (to build half-empty references).
template <typename T>
struct RawAccess {
    static InterfaceRef<T> Make(T* iface, std::shared_ptr<UnknownBase> object) {
        InterfaceRef<T> r;
        r.iface_ = iface;
        r.object_ = std::move(object);
        return r;
    }
};

}  // namespace qelcore::classref
