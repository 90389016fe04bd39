#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qelcore/ImmutableString.h"
#include "qelcore/Listener.h"
#include "qelcore/Message.h"

// Publish and subscribe between framework components and the library: listeners are added
// to stations (interned keys) and receive, in the order they were added, the messages
// broadcast there.
namespace qelcore::messaging {

using Station = utility::ImmutableString;

/// Adds `listener` to `station` after the listeners already there; adding it twice to
/// one station has no further effect. A null listener is a programming error (throws).
void AddRawListener(const Station& station, Listener* listener);
void AddRawListener(Listener* listener, const Station& station);

/// Removes `listener` from `station`. Called inside that listener's own delivery it returns
/// at once; otherwise it waits until the listener's deliveries on other threads have ended,
/// so that nothing is delivered to it after the call. Unknown pairs are ignored.
void RemoveRawListener(const Station& station, Listener* listener);
void RemoveRawListener(Listener* listener, const Station& station);

/// Delivers `message` to the station's listeners on the calling thread before returning.
void BroadcastMessage(const Station& station, const Message& message);

/// Queues a copy of `message` for delivery later, first in first out: on the delivery
/// thread, or when a test pumps (the default, see testing::SetDeliveryMode).
void AsyncBroadcastMessage(const Station& station, const Message& message);

/// Queues a copy of `message` on the main thread's queue; it is delivered there when the
/// main thread runs its tasks. Only false is used for the flag; the stand-in always queues.
/// Answers false (nothing queued) when no main thread is registered.
bool PostMessageToUIThread(const Station& station, const Message& message, bool flag);

namespace testing {

enum class DeliveryMode {
    kPump,    ///< queued messages wait for PumpMessages or FlushMessages
    kThread,  ///< a delivery thread delivers them as they come
};
void SetDeliveryMode(DeliveryMode mode);
DeliveryMode GetDeliveryMode();

/// In pump mode, delivers the queued messages on the calling thread, including those
/// queued while pumping; answers how many. In thread mode it does nothing and answers 0.
size_t PumpMessages();
/// Returns once every queued message has been delivered, in either mode.
void FlushMessages();
size_t GetPendingMessageCount();

enum class BroadcastKind { kSync, kAsync, kUIThread };
/// One broadcast as it was made (not as it was delivered).
struct BroadcastEntry {
    Station station;
    MessageIdentifier id = 0;
    std::string typeName;  ///< demangled
    BroadcastKind kind = BroadcastKind::kSync;
};
std::vector<BroadcastEntry> GetBroadcastRecord();
void ClearBroadcastRecord();

size_t GetListenerCount(const Station& station);

/// Pump mode, queue dropped, record cleared. Listeners stay where they are.
void Reset();

}  // namespace testing
}  // namespace qelcore::messaging
