#pragma once

#include <functional>
#include <memory>
#include <typeinfo>

#include "qelcore/Message.h"

namespace qelcore::messaging {

/// A raw listener: receives every message delivered to the stations it was added to
/// (`AddRawListener`). Derived classes override HandleMessage, or register typed handlers
/// with On<T>. The destructor removes the listener from any station it is still on; a
/// derived listener that may receive messages on other threads removes itself in its own
/// destructor, before its members go.
class Listener {
public:
    Listener();
    virtual ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    /// Called on the delivering thread for each message. The default calls the handler
    /// registered for the message's type and ignores other messages. An exception thrown
    /// here is logged and the delivery goes on with the next listener.
    virtual void HandleMessage(const Message& message);

    /// Handles messages of type T with `handler(const T&)`; replaces an earlier handler
    /// for T. Thread-safe against deliveries in progress.
    template <typename T, typename F>
    void On(F handler) {
        SetHandler(MessageID<T>(), [h = std::move(handler)](const Message& message) {
            auto* typed = dynamic_cast<const T*>(&message);
            if (!typed) ThrowTypeMismatch(typeid(T), typeid(message));
            h(*typed);
        });
    }

private:
    void SetHandler(MessageIdentifier id, std::function<void(const Message&)> handler);
    [[noreturn]] static void ThrowTypeMismatch(const std::type_info& expected, const std::type_info& actual);

    struct Handlers;
    std::unique_ptr<Handlers> handlers_;
};

}  // namespace qelcore::messaging
