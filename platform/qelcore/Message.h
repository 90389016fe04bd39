#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>

namespace qelcore::messaging {

/// A message type's id: the hash of its run-time type name, never 0 (0 = not yet hashed).
using MessageIdentifier = uint32_t;

/// 32-bit FNV-1a of a type name; 0 is mapped to 1 so that 0 can mean "not yet hashed".
/// The name is the mangled `typeid(T).name()`, which is the same in every library of the
/// process, so ids agree across the library boundary.
MessageIdentifier HashMessageTypeNameToMessageID(const char* typeName);

namespace detail {
/// The id for a type name, hashed once per name and then answered from a cache.
MessageIdentifier CachedMessageID(const char* typeName);
}  // namespace detail

/// The id of message type T.
template <typename T>
MessageIdentifier MessageID() {
    return detail::CachedMessageID(typeid(T).name());
}

/// The id of message type T kept in the caller's process-wide word (0 = not yet hashed),
/// which is filled on first use; any thread computes the same value, so no lock is needed.
template <typename T>
MessageIdentifier MessageID(std::atomic<MessageIdentifier>& word) {
    MessageIdentifier id = word.load(std::memory_order_relaxed);
    if (id == 0) {
        id = HashMessageTypeNameToMessageID(typeid(T).name());
        word.store(id, std::memory_order_relaxed);
    }
    return id;
}

/// Base of every message: a type id and a copy of itself for queued delivery.
class Message {
public:
    explicit Message(MessageIdentifier id) : id_(id) {}
    virtual ~Message() = default;

    MessageIdentifier GetMessageID() const { return id_; }
    /// A copy that the asynchronous paths keep until delivery.
    virtual std::shared_ptr<const Message> Clone() const = 0;

protected:
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;

private:
    MessageIdentifier id_;
};

/// Base of a concrete message type `Derived`: sets the id from Derived's type name and
/// clones by copy construction.
template <typename Derived>
class MessageT : public Message {
public:
    MessageT() : Message(messaging::MessageID<Derived>()) {}
    std::shared_ptr<const Message> Clone() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace qelcore::messaging
